/*
 * Builds chart pieces on a QCustomPlot's default x and y axes. It provides pens sized in points,
 * an empty box-plot plottable to which add_box appends one box per position, and violins made of
 * several ChartCurve curves. A box plot needs add_box_plot first and then add_box for each box.
 * draw_violin stands alone and adds new curves on every call.
 */
#include "charts/ui/chart_marks.h"

#include "analysis/measures.h"
#include "charts/ui/chart_plottables.h"
#include "charts/ui/figures.h"

#include <algorithm>

namespace da {

namespace {

// The first colour of matplotlib's default series cycle, which violin lines take.
const QColor first_series_color(0x1f, 0x77, 0xb4);

QCPCurve* add_curve(QCustomPlot& fig, const QVector<double>& keys, const QVector<double>& values)
{
    // ChartCurve rather than a plain QCPCurve, so that long outlines get the faster dense drawing.
    // The curve is created on the figure's axes and is registered with the figure.
    QCPCurve* curve = new ChartCurve(fig.xAxis, fig.yAxis);
    curve->setData(keys, values);
    return curve;
}

} // namespace

QColor with_alpha(QColor color, double alpha)
{
    // `alpha` is a fraction from 0 to 1: 0.5 gives a half-transparent colour.
    color.setAlphaF(float(alpha));
    return color;
}

QPen line_pen(const QColor& color, double width_pt)
{
    QPen pen(color, points_to_pixels(width_pt));
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QCPStatisticalBox* add_box_plot(QCustomPlot& fig, const QColor& fill)
{
    auto* box = new QCPStatisticalBox(fig.xAxis, fig.yAxis);
    // In key units, the box is 0.5 wide and the whisker caps are half that.
    box->setWidth(0.5);
    box->setWhiskerWidth(0.25);
    box->setPen(line_pen(Qt::black, 1.0));
    box->setBrush(QBrush(fill));
    box->setWhiskerPen(line_pen(Qt::black, 1.0));
    box->setWhiskerBarPen(line_pen(Qt::black, 1.0));
    box->setMedianPen(line_pen(Qt::red, 1.5));
    box->setOutlierStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, line_pen(Qt::black, 1.0), Qt::NoBrush, points_to_pixels(6.0)));
    return box;
}

void add_box(QCPStatisticalBox& boxes, double position, const BoxPlotStatistics& stats)
{
    // Outliers are copied into a QVector. The five numbers go in order: lower whisker, first
    // quartile, median, third quartile, upper whisker.
    boxes.addData(position, stats.lower_whisker, stats.first_quartile, stats.median, stats.third_quartile,
                  stats.upper_whisker, QVector<double>(stats.outliers.begin(), stats.outliers.end()));
}

double draw_violin(QCustomPlot& fig, double position, std::span<const double> values, const QColor& fill)
{
    constexpr double half_width = 0.25;
    // The density outline, mirrored about the position and scaled so the widest point is 0.5 across. All equal
    // values have no spread to estimate: the violin is then only its lines.
    const auto kde = gaussian_kde_scott(values, 100);
    if (kde) {
        // Dividing by the peak brings the widest density to half_width on each side. A density
        // half the peak reaches 0.125 from the position.
        const double peak = *std::max_element(kde->densities.begin(), kde->densities.end());
        QVector<double> xs;
        QVector<double> ys;
        for (std::size_t i = 0; i < kde->points.size(); ++i) {
            xs << position + half_width * kde->densities[i] / peak;
            ys << kde->points[i];
        }
        // The right side runs up the points and the left side back down, so the curve closes as
        // one outline that does not cross itself.
        for (std::size_t i = kde->points.size(); i-- > 0;) {
            xs << position - half_width * kde->densities[i] / peak;
            ys << kde->points[i];
        }
        QCPCurve* body = add_curve(fig, xs, ys);
        body->setPen(line_pen(fill, 1.0));
        body->setBrush(QBrush(fill));
    }

    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const QPen pen = line_pen(first_series_color, 1.5);
    const double tick_half = half_width / 2;
    // Each tick spans tick_half on both sides of the position, 0.25 in all.
    for (double y : {*lowest, *highest, mean(values), median(values)})
        add_curve(fig, {position - tick_half, position + tick_half}, {y, y})->setPen(pen);
    add_curve(fig, {position, position}, {*lowest, *highest})->setPen(pen);
    // Gives 0.25 when a body was drawn and 0.125, the ticks' half width, when only lines were.
    return kde ? half_width : tick_half;
}

} // namespace da
