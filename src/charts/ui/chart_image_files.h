#pragma once

// A single chart as a file of its own: a PNG picture (300 dpi, cropped as the report pictures are), or an SVG
// or PDF drawing in vectors at the figure's size. Each gives the file's bytes; saving them is the caller's.

#include <QByteArray>
#include <QString>

class QCustomPlot;

namespace da {

enum class ChartImageFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension (case ignored); PNG for any other name.
ChartImageFormat chart_image_format(const QString& path);

// The bytes of the figure in that format, the figure as it is now. Throws ChartError when it cannot be made.
// `title` becomes the SVG's and the PDF's title.
QByteArray chart_image_bytes(QCustomPlot& figure, ChartImageFormat format, const QString& title);

} // namespace da
