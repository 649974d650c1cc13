/*
 * The one-sample chart drawers, the catalogue that lists them and two lookups over it. Each plot_
 * function takes a figure, the values and a ChartParams. It rejects data it cannot draw with
 * ChartError, adds QCustomPlot plottables or items that the figure then owns, and sets axis labels
 * and ranges. Most ranges come from padded_range through set_auto_range, which also copies the
 * bottom and left ranges to the top and right axes. plot_defaults() is read while drawing, so
 * colours pushed before a chart is drawn override the params' colours for line and stem markers
 * and for the Q-Q plot.
 */
#include "charts/ui/renderers.h"

#include "analysis/chart_statistics.h"
#include "analysis/measures.h"
#include "charts/ui/chart_marks.h"
#include "charts/ui/chart_plottables.h"
#include "charts/ui/figures.h"
#include "charts/ui/plot_style.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace da {

namespace {

// Axis labels.
const QString values_label = u"مقادیر"_s;
const QString frequency_label = u"فراوانی"_s;
const QString ecdf_label = u"ECDF"_s;
const QString index_label = u"شاخص"_s;
const QString value_label = u"مقدار"_s;
const QString theoretical_quantiles_label = u"چندک‌های نظری"_s;
const QString sample_quantiles_label = u"چندک‌های نمونه"_s;

// A Q-Q plot keeps a point per 1/16384 of the extent on either axis: under a quarter of a device pixel on a
// 300-dpi page, the precision at which markers are placed.
constexpr std::size_t qq_resolution = 16384;

// Values past this count are cut off before they are checked, so a NaN in the twelfth place does
// not stop a pie or bar chart.
constexpr std::size_t max_category_values = 10;

// The empty check comes first because all_of is true on an empty span. Every plot_ function calls
// this, directly or through category_values, before it reads any value.
void require_drawable(std::span<const double> data)
{
    if (data.empty()) throw ChartError(u"there are no values to draw"_s);
    if (!std::all_of(data.begin(), data.end(), [](double v) { return std::isfinite(v); }))
        throw ChartError(u"the values include an infinity or NaN, which cannot be drawn"_s);
}

// Pie and bar charts show at most the first ten values.
std::span<const double> category_values(std::span<const double> data)
{
    // With 15 values this keeps the first 10; with 3 it keeps all 3.
    auto used = data.first(std::min(data.size(), max_category_values));
    require_drawable(used);
    return used;
}

// Ascending x positions 0 .. n-1, for example 0, 1, 2, 3 for n = 4. add_graph relies on this order
// when it marks the data as already sorted.
QVector<double> index_keys(std::size_t n)
{
    QVector<double> keys(qsizetype(n), 0.0);
    for (std::size_t i = 0; i < n; ++i)
        keys[qsizetype(i)] = double(i);
    return keys;
}

QVector<double> to_qvector(std::span<const double> data)
{
    return QVector<double>(data.begin(), data.end());
}

// How an automatic range treats 0: ignored, included, or included as the edge bars stand on.
enum class Zero { free, include, sticky };

// The data extent widened by 5% on each side; a single value is widened by 5% of itself.
QCPRange padded_range(QCPRange extent, Zero zero)
{
    // Zero::free with extent [2, 10]: span 8, margin 0.4, range [1.6, 10.4]. Zero::sticky with [0,
    // 10] keeps the 0 edge: [0, 10.5]. Zero::include with [3, 3]: the extent becomes [0, 3],
    // giving [-0.15, 3.15].
    double lo = extent.lower;
    double hi = extent.upper;
    if (zero != Zero::free) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    double new_lo = lo;
    double new_hi = hi;
    const double span = hi - lo;
    if (span > 0) {
        const double margin = 0.05 * span;
        if (!(zero == Zero::sticky && lo == 0)) new_lo = lo - margin;
        if (!(zero == Zero::sticky && hi == 0)) new_hi = hi + margin;
    } else if (lo == 0) {
        new_lo = -0.05;
        new_hi = 0.05;
    } else {
        // A lone 5 gives [4.75, 5.25]. A lone -4 uses its absolute value, giving [-4.2, -3.8], so
        // the lower bound stays below the upper.
        new_lo = lo - 0.05 * std::abs(lo);
        new_hi = hi + 0.05 * std::abs(hi);
    }
    // QCustomPlot refuses ranges beyond its size limits and ranges narrower than its minimum
    // width. Here such a range becomes a ChartError rather than an axis left unchanged.
    if (!QCPRange::validRange(new_lo, new_hi))
        throw ChartError(u"the values are too large or too close together to draw"_s);
    return QCPRange(new_lo, new_hi);
}

QCPRange extent_of(std::span<const double> values)
{
    // Callers pass only non-empty spans, since both results are dereferenced.
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    return QCPRange(*lowest, *highest);
}

// Automatic ranges from the extent of what a chart draws; the bare top and right axes follow.
void set_auto_range(QCustomPlot& fig, QCPAxis* axis, QCPRange extent, Zero zero)
{
    axis->setRange(padded_range(extent, zero));
    // Both mirrors are copied on each call, so after the x call and then the y call all four axes
    // agree.
    fig.xAxis2->setRange(fig.xAxis->range());
    fig.yAxis2->setRange(fig.yAxis->range());
}

// Charts drawn at index positions 0 .. n-1.
void set_index_ranges(QCustomPlot& fig, std::span<const double> data, Zero y_zero)
{
    // require_drawable guarantees at least one value, so size - 1 does not wrap. One value gives
    // [0, 0], which padded_range widens to [-0.05, 0.05].
    set_auto_range(fig, fig.xAxis, QCPRange(0, double(data.size() - 1)), Zero::free);
    set_auto_range(fig, fig.yAxis, extent_of(data), y_zero);
}

void set_axis_labels(QCustomPlot& fig, const QString& x_label, const QString& y_label)
{
    fig.xAxis->setLabel(x_label);
    fig.yAxis->setLabel(y_label);
}

QCPGraph* add_graph(QCustomPlot& fig, const QVector<double>& keys, const QVector<double>& values)
{
    QCPGraph* graph = new ChartGraph(fig.xAxis, fig.yAxis);
    // The true tells the graph its keys are already sorted, which holds for index_keys.
    graph->setData(keys, values, true);
    return graph;
}

QCPCurve* add_curve(QCustomPlot& fig, const QVector<double>& keys, const QVector<double>& values)
{
    QCPCurve* curve = new ChartCurve(fig.xAxis, fig.yAxis);
    // A curve keeps its points in the order given, repeated keys included. Step lines and pie
    // wedges need this, and a graph would not give it.
    curve->setData(keys, values);
    return curve;
}

// Line and stem markers: outlined in the chart's colour, filled with the pushed marker colour if any.
QCPScatterStyle point_marker(const QColor& color, double size_pt)
{
    const QColor face = plot_defaults().marker_face.value_or(color);
    return QCPScatterStyle(QCPScatterStyle::ssCircle, line_pen(color, 1.0), QBrush(face), points_to_pixels(size_pt));
}

} // namespace

void plot_histogram(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    // The count is checked only after the values pass, so bad data is reported before a bad bin
    // count.
    if (params.bins < 1) throw ChartError(u"a histogram needs at least one bin, not %1"_s.arg(params.bins));
    const QColor color = parse_color(params.color);
    const HistogramBins bins = histogram_bins(data, params.bins);
    QVector<double> centres;
    QVector<double> counts;
    for (std::size_t i = 0; i < bins.counts.size(); ++i) {
        // Each bar stands at the middle of its bin: edges 0, 2, 4 give centres 1 and 3.
        centres << (bins.edges[i] + bins.edges[i + 1]) / 2;
        counts << double(bins.counts[i]);
    }
    auto* bars = new QCPBars(fig.xAxis, fig.yAxis);
    // Every bar takes the width of the first bin.
    bars->setWidth(bins.edges[1] - bins.edges[0]);
    bars->setData(centres, counts, true);
    bars->setPen(line_pen(with_alpha(Qt::black, 0.7), 1.0));
    bars->setBrush(QBrush(with_alpha(color, 0.7)));
    set_axis_labels(fig, values_label, frequency_label);
    set_auto_range(fig, fig.xAxis, QCPRange(bins.edges.front(), bins.edges.back()), Zero::free);
    // The y range runs from 0 to the tallest count and stays at 0 below. A highest count of 8
    // gives [0, 8.4].
    set_auto_range(fig, fig.yAxis, QCPRange(0, *std::max_element(counts.begin(), counts.end())), Zero::sticky);
}

void plot_boxplot(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = parse_color(params.color);
    const BoxPlotStatistics stats = box_plot_statistics(data);
    // The box stands at x = 1. The text ticker labels only that position, and the x range is fixed
    // at 0.5 .. 1.5 instead of padded.
    add_box(*add_box_plot(fig, color), 1.0, stats);

    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    ticker->addTick(1.0, u"1"_s);
    fig.xAxis->setTicker(ticker);
    fig.yAxis->setLabel(values_label);
    // The y range covers the whiskers and every outlier, so no drawn point falls outside it.
    QCPRange drawn(stats.lower_whisker, stats.upper_whisker);
    for (double outlier : stats.outliers)
        drawn.expand(outlier);
    set_auto_range(fig, fig.yAxis, drawn, Zero::free);
    fig.xAxis->setRange(0.5, 1.5);
    fig.xAxis2->setRange(fig.xAxis->range());
}

void plot_violinplot(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = with_alpha(parse_color(params.color), 0.3);
    constexpr double position = 1.0;
    // The x range is padded around the half-width that draw_violin reports. The y range uses the
    // raw minimum and maximum of the data.
    const double drawn_half_width = draw_violin(fig, position, data, color);
    const auto [lowest, highest] = std::minmax_element(data.begin(), data.end());
    fig.yAxis->setLabel(values_label);
    set_auto_range(fig, fig.xAxis, QCPRange(position - drawn_half_width, position + drawn_half_width), Zero::free);
    set_auto_range(fig, fig.yAxis, QCPRange(*lowest, *highest), Zero::free);
}

void plot_ecdf(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = parse_color(params.color);
    const EcdfPoints points = ecdf_points(data);
    QCPCurve* curve = add_curve(fig, QVector<double>(points.values.begin(), points.values.end()),
                                QVector<double>(points.fractions.begin(), points.fractions.end()));
    curve->setPen(line_pen(color, 2.0));
    set_axis_labels(fig, values_label, ecdf_label);
    // Each axis is sized from the points returned by ecdf_points.
    set_auto_range(fig, fig.xAxis, extent_of(points.values), Zero::free);
    set_auto_range(fig, fig.yAxis, extent_of(points.fractions), Zero::free);
}

void plot_line(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = parse_color(params.color);
    QCPGraph* graph = add_graph(fig, index_keys(data.size()), to_qvector(data));
    graph->setPen(line_pen(color, 2.0));
    // Markers are 4 points across. Their fill comes from plot_defaults when a colour has been
    // pushed.
    graph->setScatterStyle(point_marker(color, 4.0));
    set_axis_labels(fig, index_label, value_label);
    set_index_ranges(fig, data, Zero::free);
}

void plot_scatter(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = with_alpha(parse_color(params.color), 0.7);
    QCPGraph* graph = add_graph(fig, index_keys(data.size()), to_qvector(data));
    graph->setLineStyle(QCPGraph::lsNone);
    // Area 36 square points: a circle 6 points across, edged in its own colour.
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, line_pen(color, 1.0), QBrush(color), points_to_pixels(6.0)));
    set_axis_labels(fig, index_label, value_label);
    set_index_ranges(fig, data, Zero::free);
}

void plot_area(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = with_alpha(parse_color(params.color), 0.7);
    // A graph's fill runs to the value 0, under positive and over negative values alike.
    QCPGraph* graph = add_graph(fig, index_keys(data.size()), to_qvector(data));
    graph->setPen(Qt::NoPen);
    graph->setBrush(QBrush(color));
    set_axis_labels(fig, index_label, value_label);
    // Zero::include keeps the baseline of the fill in view, even when all the values are far from
    // 0.
    set_index_ranges(fig, data, Zero::include);
}

void plot_step(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = parse_color(params.color);
    // Each value is held from the previous index up to its own: (0,v0), (0,v1), (1,v1), (1,v2), ...
    QVector<double> keys{0.0};
    // Values 5, 7, 2 give the points (0,5), (0,7), (1,7), (1,2), (2,2). data[0] exists because
    // require_drawable rejected an empty span.
    QVector<double> values{data[0]};
    // The loop adds two points for each value after the first, so 2n is a safe upper bound.
    keys.reserve(qsizetype(2 * data.size()));
    values.reserve(qsizetype(2 * data.size()));
    for (std::size_t i = 1; i < data.size(); ++i) {
        keys << double(i - 1) << double(i);
        values << data[i] << data[i];
    }
    QCPCurve* curve = add_curve(fig, keys, values);
    curve->setPen(line_pen(color, 2.0));
    set_axis_labels(fig, index_label, value_label);
    set_index_ranges(fig, data, Zero::free);
}

void plot_pie(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    const std::span<const double> used = category_values(data);
    for (std::size_t i = 0; i < used.size(); ++i) {
        // The message counts from 1, so the first value is "value 1".
        if (used[i] < 0)
            throw ChartError(u"a pie chart cannot show the negative value %1 (value %2)"_s.arg(used[i]).arg(i + 1));
    }
    double total = 0;
    for (double v : used)
        total += v;
    // A sum of zero, as with all-zero values, and a sum that overflows to infinity are both
    // refused. Either would make the shares meaningless.
    if (!(total > 0) || !std::isfinite(total))
        throw ChartError(u"a pie chart needs values whose sum is positive and finite"_s);
    // Colours repeat in order when there are fewer colours than values, through i % colors.size().
    if (params.colors.isEmpty()) throw ChartError(u"a pie chart needs at least one colour"_s);
    std::vector<QColor> colors;
    for (const QString& text : params.colors)
        colors.push_back(parse_color(text));

    // Only the title of the styled figure shows: no background, borders, ticks or grid.
    fig.axisRect()->setBackground(Qt::NoBrush);
    for (QCPAxis* axis : fig.axisRect()->axes()) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
    }

    const QFont font = chart_font(14);
    // Labels may sit outside the axis rectangle, because clipping is off.
    auto add_text = [&](double x, double y, const QString& text, Qt::Alignment alignment) {
        auto* item = new QCPItemText(&fig);
        item->setClipToAxisRect(false);
        item->position->setCoords(x, y);
        item->setPositionAlignment(alignment);
        item->setText(text);
        item->setFont(font);
        item->setColor(Qt::black);
    };

    // Wedges start at 3 o'clock and run counter-clockwise, as angles do in plot coordinates.
    double start = 0;
    for (std::size_t i = 0; i < used.size(); ++i) {
        const double share = used[i] / total;
        const double sweep = 2 * std::numbers::pi * share;
        // About one segment per degree of sweep: a quarter share sweeps π/2 and gets 90 segments.
        // Even the smallest wedge gets at least one.
        const int segments = std::max(1, int(std::ceil(sweep / (std::numbers::pi / 180))));
        QVector<double> xs{0.0};
        QVector<double> ys{0.0};
        for (int s = 0; s <= segments; ++s) {
            const double angle = start + sweep * s / segments;
            xs << std::cos(angle);
            ys << std::sin(angle);
        }
        // The outline starts and ends at the centre, so the filled wedge is closed.
        xs << 0.0;
        ys << 0.0;
        QCPCurve* wedge = add_curve(fig, xs, ys);
        wedge->setPen(Qt::NoPen);
        wedge->setBrush(QBrush(colors[i % colors.size()]));

        const double middle = start + sweep / 2;
        // Each name sits just outside the rim at radius 1.1, aligned away from the centre. The
        // percentage sits inside at radius 0.6. A share of 0.25 shows as "25.0%".
        const double label_x = 1.1 * std::cos(middle);
        add_text(label_x, 1.1 * std::sin(middle), u"Data %1"_s.arg(i + 1),
                 (label_x > 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        add_text(0.6 * std::cos(middle), 0.6 * std::sin(middle), QString::asprintf("%1.1f%%", share * 100),
                 Qt::AlignCenter);
        start += sweep;
    }

    // A true circle: whichever axis has more pixels gets a wider range, after every layout.
    auto keep_square = [&fig] {
        const QRect rect = fig.axisRect()->rect();
        // ±1.25 leaves room for the labels at radius 1.1. Before the first layout the rectangle
        // can be empty, and then both axes keep ±1.25.
        double half_x = 1.25;
        double half_y = 1.25;
        if (rect.width() > 0 && rect.height() > 0) {
            if (rect.width() > rect.height())
                half_x *= double(rect.width()) / rect.height();
            else
                half_y *= double(rect.height()) / rect.width();
        }
        fig.xAxis->setRange(-half_x, half_x);
        fig.yAxis->setRange(-half_y, half_y);
    };
    keep_square();
    // The figure is the connection's context, so the connection ends when the figure is destroyed.
    QObject::connect(&fig, &QCustomPlot::afterLayout, &fig, keep_square);
}

void plot_bar(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    const std::span<const double> used = category_values(data);
    const QColor color = with_alpha(parse_color(params.color), 0.7);
    auto* bars = new QCPBars(fig.xAxis, fig.yAxis);
    // With width 0.8, bar i spans i - 0.4 .. i + 0.4. The range below runs from the first bar's
    // left edge to the last bar's right edge, then gets padded.
    bars->setWidth(0.8);
    bars->setData(index_keys(used.size()), to_qvector(used), true);
    bars->setPen(Qt::NoPen);
    bars->setBrush(QBrush(color));

    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (std::size_t i = 0; i < used.size(); ++i)
        ticker->addTick(double(i), u"Data %1"_s.arg(i + 1));
    fig.xAxis->setTicker(ticker);
    // QCustomPlot turns tick labels clockwise for positive angles.
    fig.xAxis->setTickLabelRotation(-45);
    set_auto_range(fig, fig.xAxis, QCPRange(-0.4, double(used.size()) - 0.6), Zero::free);
    // Sticky zero keeps the bars' base exactly at the axis edge whenever 0 is an end of the range.
    set_auto_range(fig, fig.yAxis, extent_of(used), Zero::sticky);
}

void plot_stem(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = parse_color(params.color);
    const QVector<double> keys = index_keys(data.size());
    // An impulse graph draws each value as a line from 0, topped by its marker.
    QCPGraph* stems = add_graph(fig, keys, to_qvector(data));
    stems->setLineStyle(QCPGraph::lsImpulse);
    stems->setPen(line_pen(color, 2.0));
    stems->setScatterStyle(point_marker(color, 6.0));

    // A gray baseline at 0 runs from the first index to the last. With one value it has zero
    // length.
    QCPGraph* base = add_graph(fig, {0.0, keys.back()}, {0.0, 0.0});
    base->setPen(line_pen(QColor(u"gray"_s), 1.0));
    set_axis_labels(fig, index_label, value_label);
    set_index_ranges(fig, data, Zero::include);
}

void plot_quiver(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    const QColor color = parse_color(params.color);
    fig.xAxis->setLabel(index_label);
    const std::size_t n = data.size();
    // Fewer than two values give no differences, so only the x label and the default ranges
    // remain.
    if (n < 2) {
        // Nothing to draw: the ranges an empty plot starts with.
        fig.xAxis->setRange(0, 1);
        fig.yAxis->setRange(0, 1);
        return;
    }
    std::vector<QuiverArrows::Arrow> arrows;
    arrows.reserve(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Finite neighbours can still have an infinite difference, such as 1e308 and -1e308.
        const double dx = data[i + 1] - data[i];
        if (!std::isfinite(dx)) throw ChartError(u"the values are too large to draw as arrows"_s);
        // Each arrow is horizontal, from index i to i plus the change to the next value. Values 1,
        // 4, 2 give arrows from 0 to 3 and from 1 to -1.
        arrows.push_back({QPointF(double(i), 0), QPointF(double(i) + dx, 0)});
    }
    auto* quiver = new QuiverArrows(fig.xAxis, fig.yAxis);
    quiver->set_arrows(std::move(arrows));
    quiver->setPen(line_pen(color, 1.5));
    quiver->set_head(QCPLineEnding(QCPLineEnding::esSpikeArrow, points_to_pixels(6), points_to_pixels(7.5)));
    // The ranges are fixed, -1 .. n and -1 .. 1, whatever the arrow lengths.
    fig.xAxis->setRange(-1, double(n));
    fig.yAxis->setRange(-1, 1);
    fig.xAxis2->setRange(fig.xAxis->range());
    fig.yAxis2->setRange(fig.yAxis->range());
}

void plot_qq(QCustomPlot& fig, std::span<const double> data, const ChartParams& params)
{
    require_drawable(data);
    // At least two distinct values are required, because the reference line needs a spread between
    // its quartiles.
    if (data.size() < 2) throw ChartError(u"a Q-Q plot needs at least two values"_s);
    // Pushed defaults win over the entry's own colours, for the markers and for the reference line
    // alike.
    const QColor marker = plot_defaults().marker_face.value_or(parse_color(params.color));
    const QColor line = plot_defaults().line.value_or(parse_color(params.line_color));
    if (std::all_of(data.begin(), data.end(), [&](double v) { return v == data[0]; }))
        throw ChartError(u"a Q-Q plot needs values that are not all equal"_s);
    // normal_qq_points thins the points to qq_resolution.
    const NormalQqPoints qq = normal_qq_points(data, qq_resolution);

    QCPGraph* points = add_graph(fig, to_qvector(qq.theoretical), to_qvector(qq.sample));
    points->setLineStyle(QCPGraph::lsNone);
    // The points are thinned already; the graph's own sampling would drop markers that overlap only in part.
    points->setAdaptiveSampling(false);
    points->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, line_pen(marker, 1.0), QBrush(marker), points_to_pixels(5.0)));

    // As R's qqline: the straight line through the quartile pairs, across the whole axes.
    auto* reference = new QCPItemStraightLine(&fig);
    // A straight-line item runs across the whole axis rectangle through both points, so it adds
    // nothing to the axis ranges.
    reference->point1->setCoords(qq.first_quartile_theoretical, qq.first_quartile);
    reference->point2->setCoords(qq.third_quartile_theoretical, qq.third_quartile);
    reference->setPen(line_pen(line, 1.5));

    set_axis_labels(fig, theoretical_quantiles_label, sample_quantiles_label);
    // The ranges follow the points alone.
    set_auto_range(fig, fig.xAxis, extent_of(qq.theoretical), Zero::free);
    set_auto_range(fig, fig.yAxis, extent_of(qq.sample), Zero::free);
}

ChartCatalogue make_chart_catalogue()
{
    // Four categories, each an ordered list of entries. Each entry holds the name that find_chart
    // matches, the drawing function and its default params.
    return {
        {u"توزیع داده‌ها"_s,
         {{u"Histogram"_s, plot_histogram, chart_defaults::histogram},
          {u"Boxplot"_s, plot_boxplot, chart_defaults::boxplot},
          {u"Violin Plot"_s, plot_violinplot, chart_defaults::violinplot},
          {u"ECDF"_s, plot_ecdf, chart_defaults::ecdf}}},
        {u"نمایش تغییرات"_s,
         {{u"Line Plot"_s, plot_line, chart_defaults::line},
          {u"Scatter Plot"_s, plot_scatter, chart_defaults::scatter},
          {u"Area Chart"_s, plot_area, chart_defaults::area},
          {u"Step Chart"_s, plot_step, chart_defaults::step}}},
        {u"نمایش روابط"_s,
         {{u"Pie Chart"_s, plot_pie, chart_defaults::pie}, {u"Bar Chart"_s, plot_bar, chart_defaults::bar}}},
        {u"سایر نمودارها"_s,
         {{u"Stem Plot"_s, plot_stem, chart_defaults::stem},
          {u"Quiver Plot"_s, plot_quiver, chart_defaults::quiver},
          {u"Q-Q Plot"_s, plot_qq, chart_defaults::qq}}},
    };
}

const ChartEntry* find_chart(const ChartCatalogue& catalogue, QStringView name)
{
    // A linear search that returns the first entry whose name matches exactly, or nullptr. The
    // pointer points into `catalogue`, so it is valid only while that catalogue lives unchanged.
    for (const ChartCategory& category : catalogue) {
        for (const ChartEntry& entry : category.charts) {
            if (entry.name == name) return &entry;
        }
    }
    return nullptr;
}

QStringList chart_names(const ChartCatalogue& catalogue)
{
    // The names in category order, then entry order; a name that appears twice is listed twice.
    QStringList names;
    for (const ChartCategory& category : catalogue) {
        for (const ChartEntry& entry : category.charts)
            names << entry.name;
    }
    return names;
}

} // namespace da
