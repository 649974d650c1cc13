/*
 * Turns a figure into the bytes of an image file chosen by extension. SVG and PDF are drawn in
 * vectors at the figure's logical size, each into a QBuffer that fills a local byte array. PNG
 * goes to the raster export, which renders at 300 dpi and crops. Sizes below 1 are raised to 1
 * before anything is drawn.
 */
#include "charts/ui/chart_image_files.h"

#include "charts/chart_errors.h"
#include "charts/ui/chart_export.h"
#include "charts/ui/figures.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace da {

namespace {

// Draws the figure in vectors: no cached layers, which would come out as pictures.
void draw_vectors(QCustomPlot& figure, QPaintDevice& device, int width, int height)
{
    QCPPainter painter;
    if (!painter.begin(&device)) throw ChartError(u"the chart could not be drawn"_s);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    figure.toPainter(&painter, width, height);
    painter.end();
}

QByteArray svg_bytes(QCustomPlot& figure, int width, int height, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(width, height));
    // The view box equals the size in logical pixels, so one drawing unit is one figure pixel.
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setResolution(int(figure_dpi));
    svg.setTitle(title);
    draw_vectors(figure, svg, width, height);
    return bytes;
}

QByteArray pdf_bytes(QCustomPlot& figure, int width, int height, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own scope so that it is destroyed before `bytes` is returned.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(int(figure_dpi));
        // Page size is the logical size divided by figure_dpi. With the resolution also
        // figure_dpi, the page is exactly width by height device units, with no margins.
        pdf.setPageSize(QPageSize(QSizeF(width / figure_dpi, height / figure_dpi), QPageSize::Inch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
        pdf.setTitle(title);
        pdf.setCreator(u"Data Analyzer"_s);
        draw_vectors(figure, pdf, width, height);
    }
    return bytes;
}

} // namespace

ChartImageFormat chart_image_format(const QString& path)
{
    // Only the suffix counts: "chart.SVG" gives Svg, while "chart.svg.png" and a name with no
    // extension give Png.
    if (path.endsWith(u".svg"_s, Qt::CaseInsensitive)) return ChartImageFormat::Svg;
    if (path.endsWith(u".pdf"_s, Qt::CaseInsensitive)) return ChartImageFormat::Pdf;
    return ChartImageFormat::Png;
}

QByteArray chart_image_bytes(QCustomPlot& figure, ChartImageFormat format, const QString& title)
{
    const int width = std::max(1, figure.width());
    const int height = std::max(1, figure.height());
    switch (format) {
    case ChartImageFormat::Svg:
        return svg_bytes(figure, width, height, title);
    case ChartImageFormat::Pdf:
        return pdf_bytes(figure, width, height, title);
    case ChartImageFormat::Png:
        break;
    }
    // Png, and any value the switch does not name, reaches here; the PNG path reads the figure's
    // size itself.
    return chart_png_bytes(figure);
}

} // namespace da
