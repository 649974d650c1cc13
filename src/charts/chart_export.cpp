/*
 * Turns a QCustomPlot figure into a PNG: the figure is drawn scaled up onto white RGB32 paper,
 * cropped to its non-white pixels plus a margin, stamped with the export resolution and encoded.
 * write_chart_pngs draws each figure on the calling thread and hands cropping and encoding to
 * std::async tasks, waiting on the oldest once idealThreadCount tasks are pending. Failures come
 * back as one error text per figure, empty when that picture was written.
 */
#include "charts/chart_export.h"

#include "charts/figures.h"

#include <QImageWriter>
#include <QThread>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>

using namespace Qt::StringLiterals;

namespace da {

namespace {

constexpr double export_scale = chart_export_dpi / figure_dpi;
constexpr int crop_margin_px = chart_export_dpi / 10; // 0.1 inch
constexpr QRgb paper = 0xffffffff;
// Qt's PNG writer maps quality q to zlib level (100 - q) * 9 / 91: 85 gives level 1, the fastest.
constexpr int png_quality = 85;
// QImage keeps its resolution per metre; an inch is 0.0254 m, so the dpi is divided by it and
// rounded.
const int dots_per_meter = int(std::lround(chart_export_dpi / 0.0254));

// The figure drawn at three times its logical size, every line and text scaled with it.
QImage render_full(QCustomPlot& figure)
{
    // An unsized widget still gets at least one logical pixel each way, so the scaled image is
    // never empty.
    const int width = std::max(1, figure.width());
    const int height = std::max(1, figure.height());
    QImage image(int(std::lround(width * export_scale)), int(std::lround(height * export_scale)), QImage::Format_RGB32);
    // QImage gives a null image when it cannot allocate the pixels; that is reported as ChartError
    // instead of painting onto nothing.
    if (image.isNull())
        throw ChartError(u"there is not enough memory to draw the chart at %1 dpi"_s.arg(chart_export_dpi));
    image.fill(paper);
    QCPPainter painter(&image);
    // Non-cosmetic mode makes pen widths scale with the painter, so lines keep their proportion at
    // the higher resolution.
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.scale(export_scale, export_scale);
    figure.toPainter(&painter, width, height);
    painter.end();
    return image;
}

// The rectangle of pixels that are not the white paper, or a null rectangle when all are.
QRect drawn_area(const QImage& image)
{
    int top = -1;
    int bottom = -1;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == paper)
            ++first;
        if (first == image.width()) continue;
        int last = image.width() - 1;
        // No bound check is needed here: the pixel at `first` is not paper, so this scan stops
        // there at the latest.
        while (row[last] == paper)
            --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Crops to the drawing plus the margin; where the margin reaches past the rendering it is white paper.
QImage crop_tight(const QImage& full)
{
    QRect drawn = drawn_area(full);
    if (drawn.isNull()) drawn = full.rect();
    const QRect target = drawn.adjusted(-crop_margin_px, -crop_margin_px, crop_margin_px, crop_margin_px);
    QImage cropped(target.size(), QImage::Format_RGB32);
    cropped.fill(paper);
    const QRect source = target & full.rect();
    // With a margin of m and a drawing starting at x = 5 where 5 < m, target.left() is 5 - m and
    // source.left() is 0, so each row lands m - 5 pixels into the crop.
    const int x_offset = source.left() - target.left();
    for (int y = source.top(); y <= source.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(full.constScanLine(y)) + source.left();
        auto* to = reinterpret_cast<QRgb*>(cropped.scanLine(y - target.top())) + x_offset;
        std::copy(from, from + source.width(), to);
    }
    cropped.setDotsPerMeterX(dots_per_meter);
    cropped.setDotsPerMeterY(dots_per_meter);
    return cropped;
}

void write_png(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "png");
    writer.setQuality(png_quality);
    if (!writer.write(image))
        throw ChartError(u"cannot write the chart picture %1: %2"_s.arg(path, writer.errorString()));
}

} // namespace

QImage render_chart_image(QCustomPlot& figure)
{
    return crop_tight(render_full(figure));
}

void write_chart_png(QCustomPlot& figure, const QString& path)
{
    write_png(render_chart_image(figure), path);
}

std::vector<QString> write_chart_pngs(std::span<QCustomPlot* const> figures, std::span<const QString> paths)
{
    const std::size_t count = std::min(figures.size(), paths.size());
    // One slot per figure; figures past the last path get an error, and paths past the last figure
    // are ignored.
    std::vector<QString> errors(figures.size());
    for (std::size_t i = count; i < figures.size(); ++i)
        errors[i] = u"no file name was given for the chart picture"_s;

    // Encoding takes longer than drawing; a bounded number of pictures wait for it at a time.
    const std::size_t max_in_flight = std::size_t(std::max(1, QThread::idealThreadCount()));
    struct Job
    {
        std::size_t index;
        std::future<QString> result;
    };
    std::deque<Job> in_flight;
    auto finish_oldest = [&] {
        // get() blocks until the oldest task is done, so tasks are finished in the order they were
        // started.
        errors[in_flight.front().index] = in_flight.front().result.get();
        in_flight.pop_front();
    };

    for (std::size_t i = 0; i < count; ++i) {
        QImage full;
        try {
            if (!figures[i]) throw ChartError(u"there is no chart to write"_s);
            full = render_full(*figures[i]);
        } catch (const std::exception& e) {
            errors[i] = QString::fromStdString(e.what());
            continue;
        }
        // Waiting before starting another task keeps at most max_in_flight rendered images held by
        // pending tasks.
        if (in_flight.size() >= max_in_flight) finish_oldest();
        // The task owns the moved image and a copy of the path, and turns its own exceptions into
        // the returned text.
        in_flight.push_back({i, std::async(std::launch::async, [full = std::move(full), path = paths[i]]() -> QString {
                                 try {
                                     write_png(crop_tight(full), path);
                                     return {};
                                 } catch (const std::exception& e) {
                                     return QString::fromStdString(e.what());
                                 }
                             })});
    }
    while (!in_flight.empty())
        finish_oldest();
    return errors;
}

} // namespace da
