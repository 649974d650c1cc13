// Charts across samples: positions, whisker ends, intervals and bars read back from the drawn plottables, against
// numbers worked out by hand and with scipy; the samples left out; labels that stay apart for a hundred groups.

#include "chart_test_support.h"

#include "charts/ui/grouped_charts.h"

#include <QFontMetricsF>

#include <limits>

using namespace da;
using namespace da::test;
using namespace Qt::StringLiterals;

namespace {

class GroupedChartTest : public ChartTest
{
};

const double inf = std::numeric_limits<double>::infinity();

// Wraps a label in U+2068 and U+2069, the Unicode first-strong isolate and pop directional isolate
// marks. Category tick labels are expected back in this form, so a right-to-left name and a
// left-to-right name drawn side by side each keep their own direction.
QString isolated(const QString& label)
{
    return QChar(0x2068) + label + QChar(0x2069);
}

// Returns the x axis ticker cast to a text ticker, whose ticks() map each category key to the
// label drawn there; the cast result is checked with EXPECT_TRUE before it is dereferenced.
QCPAxisTickerText& category_ticker(QCustomPlot& figure)
{
    auto ticker = figure.xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    EXPECT_TRUE(ticker);
    return *ticker;
}

TEST_F(GroupedChartTest, BoxesSideBySideWithTheOneSampleFiguresAndLabels)
{
    // The third sample holds an infinity and is left out, so boxes are expected at keys 1, 2 and 4
    // only, while key 3 keeps its tick label.
    const std::vector<NamedSample> samples{
        {u"زن"_s, {1, 2, 3, 4, 100}}, {u"گروه A"_s, {7}}, {u"bad"_s, {1, 2, inf}}, {u"مرد"_s, {10, 12, 11, 13}}};
    QCustomPlot& figure = new_figure(u"Boxplot"_s);
    // Each returned message names the sample it could not draw, then gives the reason after a
    // colon.
    const std::vector<QString> left_out = plot_grouped_boxplot(figure, samples);
    ASSERT_EQ(left_out.size(), 1u);
    EXPECT_EQ(left_out[0], u"bad: the values include an infinity or NaN, which cannot be drawn"_s);

    const auto boxes = plottables_of<QCPStatisticalBox>(figure);
    // All drawn samples share one QCPStatisticalBox plottable, one data point per sample, so a
    // single brush and median pen cover every box.
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0]->dataCount(), 3);
    // For 1, 2, 3, 4, 100 the quartiles are 2, 3 and 4. The value 100 lies far above the upper
    // quartile and is drawn as an outlier, so the upper whisker stops at 4. The lone 7 gives a box
    // collapsed onto one value.
    struct Expected
    {
        double key, minimum, q1, median, q3, maximum;
        QVector<double> outliers;
    };
    // Quartiles by linear interpolation: 10, 11, 12, 13 gives 10.75, 11.5, 12.25.
    const Expected expected[] = {
        {1, 1, 2, 3, 4, 4, {100}}, {2, 7, 7, 7, 7, 7, {}}, {4, 10, 10.75, 11.5, 12.25, 13, {}}};
    // The data container is kept sorted by key, so walking it in step with expected pairs each box
    // with its own sample.
    auto it = boxes[0]->data()->constBegin();
    for (const Expected& e : expected) {
        EXPECT_EQ(it->key, e.key);
        EXPECT_EQ(it->minimum, e.minimum);
        EXPECT_EQ(it->lowerQuartile, e.q1);
        EXPECT_EQ(it->median, e.median);
        EXPECT_EQ(it->upperQuartile, e.q3);
        EXPECT_EQ(it->maximum, e.maximum);
        EXPECT_EQ(it->outliers, e.outliers);
        ++it;
    }
    expect_color(boxes[0]->brush().color(), "lightgreen");
    expect_color(boxes[0]->medianPen().color(), "red");

    // Replot first, so the figure is laid out before its tick labels and label rotation are read.
    figure.replot();
    const QMap<double, QString> ticks = category_ticker(figure).ticks();
    EXPECT_EQ(ticks.keys(), (QList<double>{1, 2, 3, 4}));
    expect_same_text(ticks.value(2), isolated(u"گروه A"_s));
    expect_same_text(ticks.value(3), isolated(u"bad"_s)); // a sample left out keeps its place
    EXPECT_EQ(figure.xAxis->tickLabelRotation(), 0) << "four short labels fit side by side";
    // Half a category of margin on each side of keys 1 to 4.
    EXPECT_EQ(figure.xAxis->range(), QCPRange(0.5, 4.5));
    // The y range must reach the outlier at 100, not only the whisker ends.
    EXPECT_TRUE(figure.yAxis->range().contains(100));
    expect_same_text(figure.yAxis->label(), u"مقادیر"_s);
}

TEST_F(GroupedChartTest, ViolinsAreTheOneSampleViolinAtEachPosition)
{
    // Sample b has a single value, so only sample a gets a filled body, while b gets its lines
    // alone.
    const std::vector<NamedSample> samples{{u"a"_s, {1, 2, 3, 4, 10}}, {u"b"_s, {5}}};
    QCustomPlot& figure = new_figure(u"Violin Plot"_s);
    EXPECT_TRUE(plot_grouped_violinplot(figure, samples).empty());
    QCPCurve* body = nullptr;
    std::vector<std::vector<QPointF>> lines;
    // Curves with a brush are violin bodies and the rest are summary lines, collected in plotting
    // order: the five lines of sample a come before the five of sample b.
    for (QCPCurve* curve : plottables_of<QCPCurve>(figure)) {
        if (curve->brush().style() != Qt::NoBrush) {
            EXPECT_EQ(body, nullptr) << "one value has no density to draw";
            body = curve;
        } else {
            lines.push_back(points_of(*curve));
        }
    }
    ASSERT_NE(body, nullptr);
    expect_color(body->brush().color(), "lightcoral", 0.3);
    // The body of sample a is centred at x = 1, so its widest point lies 0.25 from the centre,
    // half a unit across in all.
    double widest = 0;
    for (const QPointF& p : points_of(*body))
        widest = std::max(widest, std::abs(p.x() - 1));
    EXPECT_NEAR(widest, 0.25, 1e-12);
    // Minimum, maximum, mean and median lines and the vertical line of each violin: five curves each.
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t i = 5; i < 10; ++i) {
        for (const QPointF& p : lines[i]) {
            EXPECT_NEAR(p.x(), 2, 0.125 + 1e-12);
            EXPECT_EQ(p.y(), 5);
        }
    }
}

TEST_F(GroupedChartTest, MeanMarkersWithTheirConfidenceIntervals)
{
    // The empty sample is left out, so two markers remain, at keys 1 and 2, with means 3 and 4.5.
    const std::vector<NamedSample> samples{{u"five"_s, {1, 2, 3, 4, 5}}, {u"one"_s, {4.5}}, {u"none"_s, {}}};
    QCustomPlot& figure = new_figure(u"Mean and 95% CI"_s);
    const std::vector<QString> left_out = plot_mean_ci(figure, samples);
    EXPECT_EQ(left_out, std::vector<QString>{u"none: there are no values to draw"_s});
    const auto graphs = plottables_of<QCPGraph>(figure);
    ASSERT_EQ(graphs.size(), 1u);
    expect_points(points_of(*graphs[0]), {{1, 3}, {2, 4.5}});
    expect_color(graphs[0]->scatterStyle().brush().color(), "steelblue");
    const auto bars = plottables_of<QCPErrorBars>(figure);
    ASSERT_EQ(bars.size(), 1u);
    ASSERT_EQ(bars[0]->dataCount(), 2);
    // t(0.975, 4) = 2.7764451051977987 (scipy.stats.t.ppf); s = sqrt(2.5).
    const double half = 2.7764451051977987 * std::sqrt(2.5) / std::sqrt(5.0);
    EXPECT_NEAR(bars[0]->data()->at(0).errorMinus, half, 1e-13);
    EXPECT_NEAR(bars[0]->data()->at(0).errorPlus, half, 1e-13);
    // A single value has no spread to estimate, so its error bar is NaN on both sides rather than
    // zero.
    EXPECT_TRUE(std::isnan(bars[0]->data()->at(1).errorMinus)) << "one value: the marker alone";
    EXPECT_TRUE(std::isnan(bars[0]->data()->at(1).errorPlus));
    EXPECT_TRUE(figure.yAxis->range().contains(3 + half));
    EXPECT_TRUE(figure.yAxis->range().contains(3 - half));
}

TEST_F(GroupedChartTest, CountBarsOfAFrequencyTable)
{
    // The empty cell is not counted, and "2" and "2.0" fall into one category shown as "2.0". The
    // expected bars are 2.0 twice, ب three times and x once, in that order.
    const std::vector<QString> cells{u"ب"_s, u"2"_s, u"ب"_s, u""_s, u"2.0"_s, u"ب"_s, u"x"_s};
    const FrequencyTable table = frequency_table(cells);
    QCustomPlot& figure = new_figure(bar_chart_of_counts_name);
    plot_count_bars(figure, table.counts.values);
    const auto bars = plottables_of<QCPBars>(figure);
    ASSERT_EQ(bars.size(), 1u);
    expect_points(points_of(*bars[0]), {{1, 2}, {2, 3}, {3, 1}}); // 2.0, ب, x
    figure.replot();
    const QMap<double, QString> ticks = category_ticker(figure).ticks();
    EXPECT_EQ(ticks.values(), (QStringList{isolated(u"2.0"_s), isolated(u"ب"_s), isolated(u"x"_s)}));
    expect_same_text(figure.yAxis->label(), u"فراوانی"_s);
    EXPECT_EQ(figure.yAxis->range().lower, 0);
    // An empty list of counts is refused with ChartError instead of drawing an empty chart.
    EXPECT_THROW(plot_count_bars(new_figure(), {}), ChartError);
}

TEST_F(GroupedChartTest, AHundredGroupLabelsTurnAndThinOutWithoutOverlapping)
{
    std::vector<NamedSample> samples;
    // Each group has three distinct values, so all hundred can be drawn and only their labels
    // crowd the axis.
    for (int i = 1; i <= 100; ++i)
        samples.push_back({u"گروه شماره %1"_s.arg(i), {double(i), double(i) + 1, double(i) + 3}});
    // Widths and heights in inches, from narrow to wide; even the widest must still turn and thin
    // the labels.
    for (const auto& [width, height] : {std::pair{5.0, 4.0}, std::pair{8.0, 6.0}, std::pair{20.0, 6.0}}) {
        QCustomPlot* figure = prepare_chart_figure(width, height, u"Boxplot"_s, default_plot_settings());
        plot_grouped_boxplot(*figure, samples);
        figure->replot();
        const QMap<double, QString> ticks = category_ticker(*figure).ticks();
        // Fewer than 100 ticks means some labels were dropped, but the first group's tick at key 1
        // is always kept.
        ASSERT_LT(ticks.size(), 100);
        EXPECT_EQ(ticks.firstKey(), 1);
        const QFontMetricsF metrics(figure->xAxis->tickLabelFont());
        const double rotation = figure->xAxis->tickLabelRotation();
        // The room a label takes along the axis: its width side by side, its height turned upright, in between
        // its height over the sine of its angle.
        double previous = -1e9;
        int shown = 0;
        for (auto it = ticks.begin(); it != ticks.end(); ++it) {
            EXPECT_FALSE(it.value().isEmpty());
            ++shown;
            const double x = figure->xAxis->coordToPixel(it.key());
            // Worked: at 45 degrees, a label 14 pixels high needs 14 / sin 45° ≈ 19.8 pixels
            // between neighbouring ticks.
            const double needed = rotation == 0 ? metrics.horizontalAdvance(it.value())
                                                : metrics.height() / std::sin(std::abs(rotation) * M_PI / 180);
            EXPECT_GE(x - previous, needed) << width << " inches, label " << it.key();
            previous = x;
        }
        // Thinning must still leave at least ten labels on the axis.
        EXPECT_GE(shown, 10) << width << " inches";
        EXPECT_NE(rotation, 0) << width << " inches";
        // Checked with contains, since the label comes back wrapped in isolate marks.
        EXPECT_TRUE(ticks.value(1).contains(u"گروه شماره 1"_s));
    }
}

TEST_F(GroupedChartTest, ALongLabelIsShortenedAndTurned)
{
    const QString long_label = QString(u"گروه بسیار طولانی "_s).repeated(600); // over 10,000 characters
    const std::vector<NamedSample> samples{{long_label, {1, 2, 3}}, {u"کوتاه"_s, {2, 3, 4}}};
    QCustomPlot& figure = new_figure(u"Boxplot"_s);
    plot_grouped_boxplot(figure, samples);
    figure.replot();
    // Key 1 is the long label.
    const QString shown = category_ticker(figure).ticks().value(1);
    EXPECT_LT(shown.size(), 100);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << "an ellipsis says the label goes on";
    // mid(1, 10) skips the leading isolate mark, so the ten characters after it must be the start
    // of the label itself.
    EXPECT_TRUE(long_label.startsWith(shown.mid(1, 10)));
    // The shortened label must fit within 150 pixels, with one pixel of slack.
    EXPECT_LE(QFontMetricsF(figure.xAxis->tickLabelFont()).horizontalAdvance(shown), 150 + 1);
}

TEST_F(GroupedChartTest, DrawnInAFigureOfItsOwnOrNotAtAll)
{
    // Sample b holds only an infinity and is left out, but a is drawn, so the chart still gets a
    // figure.
    const std::vector<NamedSample> good{{u"a"_s, {1, 2}}, {u"b"_s, {inf}}};
    const DrawnGroupedChart chart =
        draw_grouped_chart(GroupedChart::mean_ci, u"وزن"_s, good, 5, 4, default_plot_settings());
    ASSERT_TRUE(chart.figure);
    expect_same_text(figure_title(*chart.figure)->text(), u"وزن"_s);
    EXPECT_EQ(chart.left_out.size(), 1u);

    // Every sample fails here. The failure text carries the infinity reason, and left_out stays
    // empty because the whole chart failed instead.
    const std::vector<NamedSample> bad{{u"a"_s, {inf}}, {u"b"_s, {}}};
    for (GroupedChart kind : {GroupedChart::boxplot, GroupedChart::violinplot, GroupedChart::mean_ci}) {
        const DrawnGroupedChart none = draw_grouped_chart(kind, u"x"_s, bad, 5, 4, default_plot_settings());
        EXPECT_FALSE(none.figure);
        EXPECT_EQ(none.failure,
                  u"no sample can be drawn: the values include an infinity or NaN, which cannot be drawn"_s);
        EXPECT_TRUE(none.left_out.empty());
    }
    PlotSettings settings = default_plot_settings();
    // A background colour that is no colour makes the drawing fail, with no figure returned.
    plot_setting(settings, u"background_color") = u"no colour"_s;
    EXPECT_FALSE(draw_grouped_chart(GroupedChart::boxplot, u"x"_s, good, 5, 4, settings).figure);
    // Of every figure these draws could have opened, only the first chart's is still open.
    EXPECT_EQ(open_figure_count(), 1) << "only the chart that was drawn";
}

} // namespace
