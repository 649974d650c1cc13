/*
 * Draws the three grouped charts and the bar chart of counts into a figure made by
 * prepare_chart_figure. Each grouped plot first sorts the samples into those it can draw and those
 * it leaves out. Sample i goes at x = i + 1 even when others are left out, so each sample keeps
 * its slot and its label. The plot gathers the vertical extent of what it drew, then sets the
 * category labels and both axes' ranges. draw_grouped_chart and draw_count_bars wrap the plots:
 * any failure but running out of memory deletes the figure and returns its description. Category
 * labels choose their layout again after every layout of the figure, through a connection to
 * afterLayout.
 */
#include "charts/ui/grouped_charts.h"

#include "analysis/chart_statistics.h"
#include "charts/ui/chart_marks.h"
#include "charts/ui/plot_style.h"
#include "values/failure_text.h"

#include <QFontMetricsF>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

using namespace Qt::StringLiterals;

namespace da {

namespace {

const QString values_label = u"مقادیر"_s;
const QString frequency_label = u"فراوانی"_s;

// Labels longer than this are shortened with an ellipsis.
constexpr double longest_label_in = 1.5;

// Why a sample cannot be drawn, by the rule of the one-sample charts; empty when it can.
QString why_not_drawable(std::span<const double> values)
{
    // The same rule as the one-sample charts: a sample needs at least one value, and all of them
    // finite.
    if (values.empty()) return u"there are no values to draw"_s;
    if (!std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); }))
        return u"the values include an infinity or NaN, which cannot be drawn"_s;
    return {};
}

// The samples that can be drawn, by their index; the others are named in `left_out`.
std::vector<std::size_t> drawable_samples(std::span<const NamedSample> samples, std::vector<QString>& left_out)
{
    std::vector<std::size_t> drawable;
    QString first_reason;
    // Each sample left out is listed as "label: reason", in sample order.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const QString why = why_not_drawable(samples[i].values);
        if (why.isEmpty()) {
            drawable.push_back(i);
        } else {
            left_out.push_back(u"%1: %2"_s.arg(samples[i].label, why));
            if (first_reason.isEmpty()) first_reason = why;
        }
    }
    // The checks come after the loop: no samples at all, or all of them left out, fail the whole
    // chart with the first reason found.
    if (samples.empty()) throw ChartError(u"there are no values to draw"_s);
    if (drawable.empty()) throw ChartError(u"no sample can be drawn: %1"_s.arg(first_reason));
    return drawable;
}

// The extent of what is drawn widened by 5% on each side; a single value by 5% of itself.
QCPRange padded(double lowest, double highest)
{
    double lo = lowest;
    double hi = highest;
    // For example, 2 to 12 widens by 0.5 to [1.5, 12.5].
    if (hi > lo) {
        const double margin = 0.05 * (hi - lo);
        lo -= margin;
        hi += margin;
    } else if (lo == 0) {
        lo = -0.05;
        hi = 0.05;
    } else {
        // A single value of 10 gives [9.5, 10.5]; abs keeps the order for negatives, so -4 gives
        // [-4.2, -3.8].
        lo -= 0.05 * std::abs(lowest);
        hi += 0.05 * std::abs(highest);
    }
    // QCPRange::validRange rejects bounds or a span too large or too small for QCustomPlot to
    // draw.
    if (!QCPRange::validRange(lo, hi)) throw ChartError(u"the values are too large or too close together to draw"_s);
    return QCPRange(lo, hi);
}

void set_ranges(QCustomPlot& fig, std::size_t positions, QCPRange values)
{
    // Categories sit at 1 to n, so each has half a unit of room on either side.
    fig.xAxis->setRange(0.5, double(positions) + 0.5);
    fig.yAxis->setRange(values);
    // The bare top and right axes follow the bottom and left ones, so the frame matches the data
    // ranges.
    fig.xAxis2->setRange(fig.xAxis->range());
    fig.yAxis2->setRange(fig.yAxis->range());
}

struct LabelLayout
{
    int rotation = 0; // degrees, counter-clockwise as negative (QCustomPlot's sense)
    int step = 1;     // every step-th label is shown
    bool operator==(const LabelLayout&) const = default;
};

// Category labels at 1, 2, ...: side by side when they fit, else turned 45 degrees, else turned 90 degrees with
// every k-th shown (and ticked). Chosen again after each layout of the figure, from the pixels each category has there.
void set_category_labels(QCustomPlot& fig, const std::vector<QString>& labels)
{
    const QFontMetricsF metrics(fig.xAxis->tickLabelFont());
    QStringList shown;
    double widest = 0;
    for (const QString& label : labels) {
        // Labels are cut at 1.5 inches, which is 150 pixels at the figure resolution.
        const QString fitted = metrics.elidedText(label, Qt::ElideRight, longest_label_in * figure_dpi);
        widest = std::max(widest, metrics.horizontalAdvance(fitted));
        // Each label is wrapped in Unicode first strong isolate and pop directional isolate, so
        // Persian and Latin labels do not reorder each other.
        shown << QChar(0x2068) + fitted + QChar(0x2069);
    }
    const double line = metrics.height();
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    fig.xAxis->setTicker(ticker);
    // Rotation 1 with step 0 is never chosen, so the first call always applies a layout.
    auto applied = std::make_shared<LabelLayout>(LabelLayout{1, 0}); // none yet
    QCPAxis* axis = fig.xAxis;
    auto choose = [axis, ticker, shown, widest, line, applied]() {
        const double width =
            axis->axisRect()->width() > 0 ? axis->axisRect()->width() : 0.8 * axis->parentPlot()->width();
        // The range spans n units for n categories, so 500 pixels across 10 categories give 50
        // pixels each.
        const double per_category = width / axis->range().size();
        const double gap = line / 2;
        LabelLayout wanted;
        // With a 16-pixel line, the gap is 8. Turning labels 45 degrees needs at least 30.6 pixels
        // per category. With 10 pixels each, the labels turn 90 degrees and every ceil(24 / 10) =
        // 3rd is shown.
        if (widest + gap <= per_category)
            wanted = {0, 1};
        else if (per_category >= std::sqrt(2.0) * line + gap)
            wanted = {-45, 1};
        else
            wanted = {-90, std::max(1, int(std::ceil((line + gap) / std::max(per_category, 1e-9))))};
        // Returning false when nothing changes stops the relayout in the afterLayout handler from
        // repeating.
        if (wanted == *applied) return false;
        *applied = wanted;
        // Thinned labels take their ticks and grid lines with them (a hundred lines would hide the chart).
        QMap<double, QString> ticks;
        for (qsizetype i = 0; i < shown.size(); i += wanted.step)
            ticks.insert(double(i + 1), shown[i]);
        ticker->setTicks(ticks);
        // step - 1 subticks fall between the shown ticks, one at each hidden category.
        ticker->setSubTickCount(wanted.step - 1); // a small tick still marks each category
        axis->setTickLabelRotation(wanted.rotation);
        return true;
    };
    choose();
    QObject::connect(&fig, &QCustomPlot::afterLayout, &fig, [&fig, choose] {
        // A new choice changes the margin the labels need: lay the figure out again before it is drawn.
        if (choose()) {
            fig.plotLayout()->update(QCPLayoutElement::upPreparation);
            fig.plotLayout()->update(QCPLayoutElement::upMargins);
            fig.plotLayout()->update(QCPLayoutElement::upLayout);
        }
    });
}

std::vector<QString> labels_of(std::span<const NamedSample> samples)
{
    std::vector<QString> labels;
    for (const NamedSample& sample : samples)
        labels.push_back(sample.label);
    return labels;
}

} // namespace

std::vector<QString> plot_grouped_boxplot(QCustomPlot& fig, std::span<const NamedSample> samples,
                                          const ChartParams& params)
{
    std::vector<QString> left_out;
    const std::vector<std::size_t> drawable = drawable_samples(samples, left_out);
    const QColor color = parse_color(params.color);
    QCPStatisticalBox* boxes = add_box_plot(fig, color);
    QCPRange drawn;
    bool first = true;
    for (std::size_t i : drawable) {
        const BoxPlotStatistics stats = box_plot_statistics(samples[i].values);
        // Left-out samples keep their slot, so positions follow the sample index, not the drawable
        // index.
        add_box(*boxes, double(i + 1), stats);
        // A box's reach runs from whisker to whisker, widened by any outliers beyond them; the
        // extent is the union of all reaches.
        QCPRange reach(stats.lower_whisker, stats.upper_whisker);
        for (double outlier : stats.outliers)
            reach.expand(outlier);
        drawn = first ? reach : QCPRange(std::min(drawn.lower, reach.lower), std::max(drawn.upper, reach.upper));
        first = false;
    }
    // Labels include the samples left out, so an empty slot is still named.
    set_category_labels(fig, labels_of(samples));
    fig.yAxis->setLabel(values_label);
    set_ranges(fig, samples.size(), padded(drawn.lower, drawn.upper));
    return left_out;
}

std::vector<QString> plot_grouped_violinplot(QCustomPlot& fig, std::span<const NamedSample> samples,
                                             const ChartParams& params)
{
    std::vector<QString> left_out;
    const std::vector<std::size_t> drawable = drawable_samples(samples, left_out);
    // The violins are filled at 30% opacity.
    const QColor color = with_alpha(parse_color(params.color), 0.3);
    double lowest = 0;
    double highest = 0;
    bool first = true;
    for (std::size_t i : drawable) {
        const std::vector<double>& values = samples[i].values;
        draw_violin(fig, double(i + 1), values, color);
        // drawable_samples guarantees each drawn sample is non-empty, so both iterators are valid.
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        lowest = first ? *lo : std::min(lowest, *lo);
        highest = first ? *hi : std::max(highest, *hi);
        first = false;
    }
    set_category_labels(fig, labels_of(samples));
    fig.yAxis->setLabel(values_label);
    set_ranges(fig, samples.size(), padded(lowest, highest));
    return left_out;
}

std::vector<QString> plot_mean_ci(QCustomPlot& fig, std::span<const NamedSample> samples, const ChartParams& params)
{
    std::vector<QString> left_out;
    const std::vector<std::size_t> drawable = drawable_samples(samples, left_out);
    const QColor color = parse_color(params.color);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QVector<double> positions;
    QVector<double> means;
    QVector<double> below;
    QVector<double> above;
    double lowest = 0;
    double highest = 0;
    bool first = true;
    for (std::size_t i : drawable) {
        const MeanInterval m = mean_with_interval(samples[i].values);
        positions << double(i + 1);
        means << m.mean;
        // No interval below two values: a bar of NaN length is not drawn.
        below << (m.lower ? m.mean - *m.lower : nan);
        above << (m.upper ? *m.upper - m.mean : nan);
        const double lo = m.lower.value_or(m.mean);
        const double hi = m.upper.value_or(m.mean);
        // An interval that overflows to infinity fails the chart rather than padding the range
        // with it.
        if (!std::isfinite(lo) || !std::isfinite(hi))
            throw ChartError(u"the values are too large to draw their confidence interval"_s);
        lowest = first ? lo : std::min(lowest, lo);
        highest = first ? hi : std::max(highest, hi);
        first = false;
    }
    auto* markers = new QCPGraph(fig.xAxis, fig.yAxis);
    // Positions rise with the index, so the data is passed as already sorted.
    markers->setData(positions, means, true);
    markers->setLineStyle(QCPGraph::lsNone);
    markers->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, line_pen(color, 1.0), QBrush(color), points_to_pixels(7.0)));
    auto* bars = new QCPErrorBars(fig.xAxis, fig.yAxis);
    // The error bars take their positions and centres from the marker graph.
    bars->setDataPlottable(markers);
    bars->setData(below, above);
    bars->setPen(line_pen(color, 1.5));
    bars->setWhiskerWidth(points_to_pixels(10.0));

    set_category_labels(fig, labels_of(samples));
    fig.yAxis->setLabel(values_label);
    set_ranges(fig, samples.size(), padded(lowest, highest));
    return left_out;
}

void plot_count_bars(QCustomPlot& fig, std::span<const FrequencyCount> counts, const ChartParams& params)
{
    // Only the first max_frequency_rows counts get bars; the rest are not drawn.
    const std::span<const FrequencyCount> shown = counts.first(std::min(counts.size(), max_frequency_rows));
    if (shown.empty()) throw ChartError(u"there are no values to count"_s);
    const QColor color = with_alpha(parse_color(params.color), 0.7);
    QVector<double> positions;
    QVector<double> heights;
    std::vector<QString> labels;
    double highest = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        positions << double(i + 1);
        heights << double(shown[i].count);
        labels.push_back(shown[i].text);
        highest = std::max(highest, double(shown[i].count));
    }
    auto* bars = new QCPBars(fig.xAxis, fig.yAxis);
    bars->setWidth(0.8);
    bars->setData(positions, heights, true);
    bars->setPen(Qt::NoPen);
    bars->setBrush(QBrush(color));
    set_category_labels(fig, labels);
    fig.yAxis->setLabel(frequency_label);
    // Bars stand on 0: no margin below it.
    set_ranges(fig, shown.size(), QCPRange(0, highest > 0 ? 1.05 * highest : 1));
}

DrawnGroupedChart draw_grouped_chart(GroupedChart kind, const QString& title, std::span<const NamedSample> samples,
                                     double width_in, double height_in, const PlotSettings& settings)
{
    DrawnGroupedChart drawn;
    try {
        drawn.figure.reset(prepare_chart_figure(width_in, height_in, title, settings));
        switch (kind) {
        case GroupedChart::boxplot:
            drawn.left_out = plot_grouped_boxplot(*drawn.figure, samples);
            break;
        case GroupedChart::violinplot:
            drawn.left_out = plot_grouped_violinplot(*drawn.figure, samples);
            break;
        case GroupedChart::mean_ci:
            drawn.left_out = plot_mean_ci(*drawn.figure, samples);
            break;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory is passed on, not reported as the chart's failure.
        throw;
    } catch (...) {
        // Resetting runs FigureDeleter, which takes the figure out of the registry and deletes it.
        // The list of samples left out is cleared too, so a failed chart carries only its failure.
        drawn.figure.reset();
        drawn.left_out.clear();
        drawn.failure = describe_exception(std::current_exception());
    }
    return drawn;
}

DrawnChart draw_count_bars(const QString& title, std::span<const FrequencyCount> counts, double width_in,
                           double height_in, const PlotSettings& settings)
{
    DrawnChart drawn;
    try {
        drawn.figure.reset(prepare_chart_figure(width_in, height_in, title, settings));
        // plot_count_bars throws when there is nothing to count, which ends here as the chart's
        // failure.
        plot_count_bars(*drawn.figure, counts);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        drawn.figure.reset();
        drawn.failure = describe_exception(std::current_exception());
    }
    return drawn;
}

} // namespace da
