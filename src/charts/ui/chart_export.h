#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <span>
#include <vector>

#include "charts/chart_errors.h"

class QCustomPlot;

namespace da {

// Pictures of figures at 300 dots per inch (three pixels per logical pixel), cropped to what is drawn
// plus a margin of 0.1 inch, with 300 dpi recorded in the image.
inline constexpr int chart_export_dpi = 300;

// The figure as it is now, at its current size, rendered at 300 dpi and cropped. The figure itself is
// not changed. Must run on the GUI thread.
QImage render_chart_image(QCustomPlot& figure);

// The figure's picture as the bytes of a PNG file, as write_chart_png writes it.
QByteArray chart_png_bytes(QCustomPlot& figure);

// Writes the figure's picture as a PNG file at `path`; throws ChartError saying why when it cannot.
void write_chart_png(QCustomPlot& figure, const QString& path);

// Writes figures[i] to paths[i] for every i: rendered one after another on the calling (GUI) thread
// while finished pictures are encoded on worker threads. Returns one entry per figure: empty when its
// file was written, otherwise the description of the failure. `rendered`, when given, is called on the calling thread
// after each picture is rendered, with the number rendered so far; what it throws (a cancel) is thrown on once the
// pictures being encoded are done. Running out of memory is no fault of a chart: std::bad_alloc is thrown, once the
// pictures being encoded are done.
std::vector<QString> write_chart_pngs(std::span<QCustomPlot* const> figures, std::span<const QString> paths,
                                      const std::function<void(std::size_t)>& rendered = {});

} // namespace da
