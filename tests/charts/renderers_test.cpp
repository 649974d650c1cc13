/*
 * Draws each single-sample chart into a fresh figure and reads the QCustomPlot plottables and
 * items back, checking data points, colours, pen widths, axis labels and ranges. The expected
 * values are worked by hand or taken as scipy quantiles from a fixture. Pie wedges are curves that
 * go from the centre around an arc and back, so wedges_of turns each one into start and end
 * angles. texts_of turns each text item into a radius and an angle about the origin, both measured
 * counter-clockwise from the positive x axis. Later tests run every renderer in the chart
 * catalogue against values that cannot be drawn and against huge values, then check the
 * catalogue's contents and lookup by name.
 */
#include "chart_test_support.h"

#include "charts/ui/chart_plottables.h"
#include "charts/ui/renderers.h"

#include "analysis/qq_fixture.h"

#include <algorithm>
#include <limits>
#include <numbers>
#include <random>

using namespace da;
using namespace da::test;
using namespace Qt::StringLiterals;

namespace {

// Axis titles the renderers are expected to set, compared with expect_same_text.
const QString values_label = u"مقادیر"_s;
const QString frequency_label = u"فراوانی"_s;
const QString index_label = u"شاخص"_s;
const QString value_label = u"مقدار"_s;

class RendererTest : public ChartTest
{
};

// Twelve values, more than the ten that the pie and bar charts show, so the cut at ten can be
// seen.
const std::vector<double> twelve{4, 8, 15, 16, 23, 42, 7, 3, 9, 11, 30, 5};

// Angle of a point about the origin, from 3 o'clock counter-clockwise, in degrees within [0, 360).
double angle_deg(const QPointF& p)
{
    // atan2 gives (−180, 180]; a negative result gets 360 added, so (0, −1) at −90 becomes 270.
    double a = std::atan2(p.y(), p.x()) * 180 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

// end_deg may exceed 360 when an arc crosses 3 o'clock, which keeps end_deg greater than start_deg
// for every wedge.
struct Wedge
{
    double start_deg;
    double end_deg;
    QColor color;
};

// A wedge is drawn as centre, arc points, centre.
std::vector<Wedge> wedges_of(QCustomPlot& figure)
{
    std::vector<Wedge> wedges;
    for (QCPCurve* curve : plottables_of<QCPCurve>(figure)) {
        const std::vector<QPointF> points = points_of(*curve);
        // At least the centre, two arc points and the centre again.
        EXPECT_GE(points.size(), 4u);
        EXPECT_EQ(points.front(), QPointF(0, 0));
        EXPECT_EQ(points.back(), QPointF(0, 0));
        // Every point between the two centre points must lie on the unit circle.
        for (std::size_t i = 1; i + 1 < points.size(); ++i)
            EXPECT_NEAR(std::hypot(points[i].x(), points[i].y()), 1.0, 1e-12);
        // Counter-clockwise: the arc's angle grows from its first point to its second.
        const double start = angle_deg(points[1]);
        double second = angle_deg(points[2]);
        // A second point just past 3 o'clock reads as a small angle: an arc from 350 whose next
        // point is at 5 becomes 365. The 1e-9 tolerance keeps rounding from causing a wrap.
        if (second < start - 1e-9) second += 360;
        EXPECT_GT(second, start);
        double end = angle_deg(points[points.size() - 2]);
        // A full disc ends where it started, so an end within 1e-9 of the start becomes start +
        // 360, and a lone wedge measures 0 to 360.
        if (end <= start + 1e-9) end += 360;
        wedges.push_back({start, end, curve->brush().color()});
    }
    return wedges;
}

struct PlacedText
{
    QString text;
    double radius;
    double angle;
};

std::vector<PlacedText> texts_of(QCustomPlot& figure)
{
    std::vector<PlacedText> texts;
    for (QCPItemText* item : items_of<QCPItemText>(figure)) {
        // Position in plot coordinates, the same units as the wedge arcs of radius 1.
        const QPointF at = item->position->coords();
        texts.push_back({item->text(), std::hypot(at.x(), at.y()), angle_deg(at)});
    }
    return texts;
}

// Returns the first text that matches exactly, or null. The pointer is valid only while texts
// lives.
const PlacedText* find_text(const std::vector<PlacedText>& texts, const QString& text)
{
    for (const PlacedText& t : texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

} // namespace

TEST_F(RendererTest, HistogramOfEqualValuesIsOneBarInBinsAroundTheValue)
{
    QCustomPlot& figure = new_figure();
    plot_histogram(figure, std::vector<double>{5, 5, 5});
    const auto bars = plottables_of<QCPBars>(figure);
    ASSERT_EQ(bars.size(), 1u);
    const std::vector<QPointF> data = points_of(*bars[0]);
    // Ten bins by default. With every value 5 the range is widened to 4.5–5.5, so each bin is 0.1
    // wide and keys are bin centres.
    ASSERT_EQ(data.size(), 10u);
    const double width = bars[0]->width();
    EXPECT_NEAR(width, 0.1, 1e-12);
    EXPECT_NEAR(data.front().x() - width / 2, 4.5, 1e-12);
    EXPECT_NEAR(data.back().x() + width / 2, 5.5, 1e-12);
    int filled = 0;
    // Exactly one bin holds all three values, and that bin's edges must enclose 5.
    for (const QPointF& bar : data) {
        if (bar.y() != 0) {
            ++filled;
            EXPECT_EQ(bar.y(), 3);
            EXPECT_LE(bar.x() - width / 2, 5.0 + 1e-12);
            EXPECT_GE(bar.x() + width / 2, 5.0 - 1e-12);
        }
    }
    EXPECT_EQ(filled, 1);
    expect_color(bars[0]->brush().color(), "skyblue", 0.7);
    expect_color(bars[0]->pen().color(), "black", 0.7);
    expect_same_text(figure.xAxis->label(), values_label);
    expect_same_text(figure.yAxis->label(), frequency_label);
    // Bars stand on the axis: nothing below 0, room above the highest bar.
    EXPECT_EQ(figure.yAxis->range().lower, 0);
    EXPECT_GT(figure.yAxis->range().upper, 3);
}

TEST_F(RendererTest, HistogramUsesTheGivenNumberOfBins)
{
    QCustomPlot& figure = new_figure();
    // Four bins over 0 to 4 with a red fill; the fill keeps the 0.7 alpha of the default colour.
    plot_histogram(figure, std::vector<double>{0, 1, 2, 3, 4}, ChartParams{4, u"red"_s, {}, {}});
    const auto bars = plottables_of<QCPBars>(figure);
    ASSERT_EQ(bars.size(), 1u);
    // Bins of width 1 from 0 to 4; the last holds 3 and 4.
    expect_points(points_of(*bars[0]), {{0.5, 1}, {1.5, 1}, {2.5, 1}, {3.5, 2}});
    expect_color(bars[0]->brush().color(), "red", 0.7);
}

TEST_F(RendererTest, BoxPlotShowsQuartilesWhiskersAndOutliers)
{
    QCustomPlot& figure = new_figure();
    // For 1, 2, 3, 4, 100 the quartiles are 2, 3 and 4, so the whisker ends at 4 and 100 becomes
    // an outlier.
    plot_boxplot(figure, std::vector<double>{1, 2, 3, 4, 100});
    const auto boxes = plottables_of<QCPStatisticalBox>(figure);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0]->dataCount(), 1);
    const QCPStatisticalBoxData& box = *boxes[0]->data()->constBegin();
    EXPECT_EQ(box.key, 1);
    EXPECT_EQ(box.minimum, 1);
    EXPECT_EQ(box.lowerQuartile, 2);
    EXPECT_EQ(box.median, 3);
    EXPECT_EQ(box.upperQuartile, 4);
    EXPECT_EQ(box.maximum, 4);
    EXPECT_EQ(box.outliers, QVector<double>{100});

    expect_color(boxes[0]->brush().color(), "lightgreen");
    expect_color(boxes[0]->pen().color(), "black");
    expect_color(boxes[0]->medianPen().color(), "red");
    expect_color(boxes[0]->whiskerPen().color(), "black");
    expect_color(boxes[0]->whiskerBarPen().color(), "black");
    const QCPScatterStyle outlier = boxes[0]->outlierStyle();
    EXPECT_EQ(outlier.shape(), QCPScatterStyle::ssCircle);
    EXPECT_EQ(outlier.brush().style(), Qt::NoBrush);
    expect_color(outlier.pen().color(), "black");

    // One tick at 1, labelled "1".
    auto ticker = figure.xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    // The single box sits at key 1 with a one-category text ticker and half a unit of margin on
    // each side.
    ASSERT_TRUE(ticker);
    EXPECT_EQ(ticker->ticks().size(), 1);
    EXPECT_EQ(ticker->ticks().value(1.0), u"1"_s);
    EXPECT_EQ(figure.xAxis->range(), QCPRange(0.5, 1.5));
    EXPECT_TRUE(figure.yAxis->range().contains(100));
    EXPECT_TRUE(figure.xAxis->label().isEmpty());
    expect_same_text(figure.yAxis->label(), values_label);
}

TEST_F(RendererTest, ViolinIsAMirroredDensityHalfAUnitWideWithItsLines)
{
    QCustomPlot& figure = new_figure();
    plot_violinplot(figure, std::vector<double>{1, 2, 3, 4, 10});
    // Summary lines are told apart by this exact pen colour; curves of any other pen colour are
    // ignored.
    const QColor first_series(0x1f, 0x77, 0xb4);
    QCPCurve* body = nullptr;
    std::vector<std::vector<QPointF>> lines;
    for (QCPCurve* curve : plottables_of<QCPCurve>(figure)) {
        if (curve->brush().style() != Qt::NoBrush)
            body = curve;
        else if (curve->pen().color() == first_series)
            lines.push_back(points_of(*curve));
    }
    ASSERT_NE(body, nullptr);
    expect_color(body->brush().color(), "lightcoral", 0.3);
    const std::vector<QPointF> outline = points_of(*body);
    // The first 100 points climb the right side from the minimum 1 to the maximum 10, and the last
    // 100 come back down the left side, so point i mirrors point 199 − i.
    ASSERT_EQ(outline.size(), 200u);
    double widest = 0;
    for (std::size_t i = 0; i < 100; ++i) {
        // The left side is the right side mirrored about x = 1.
        EXPECT_NEAR(outline[i].x() - 1, 1 - outline[199 - i].x(), 1e-12);
        EXPECT_EQ(outline[i].y(), outline[199 - i].y());
        widest = std::max(widest, outline[i].x() - 1);
    }
    EXPECT_NEAR(widest, 0.25, 1e-12);
    EXPECT_EQ(outline.front().y(), 1);
    EXPECT_EQ(outline[99].y(), 10);

    // Minimum, maximum, mean 4 and median 3 as short horizontal lines; one vertical line from 1 to 10.
    std::vector<double> levels;
    int vertical = 0;
    // Mean (1+2+3+4+10)/5 = 4 and median 3. Horizontal lines are 0.25 long and centred on x = 1;
    // the one line that is not horizontal must be the vertical from minimum to maximum.
    for (const auto& line : lines) {
        ASSERT_EQ(line.size(), 2u);
        if (line[0].y() == line[1].y()) {
            levels.push_back(line[0].y());
            EXPECT_NEAR(line[1].x() - line[0].x(), 0.25, 1e-12);
            EXPECT_NEAR((line[0].x() + line[1].x()) / 2, 1, 1e-12);
        } else {
            ++vertical;
            expect_points(line, {{1, 1}, {1, 10}});
        }
    }
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (std::vector<double>{1, 3, 4, 10}));
    EXPECT_EQ(vertical, 1);
    EXPECT_TRUE(figure.xAxis->label().isEmpty());
    expect_same_text(figure.yAxis->label(), values_label);
}

TEST_F(RendererTest, ViolinOfEqualValuesDrawsOnlyItsLines)
{
    QCustomPlot& figure = new_figure();
    // Equal values have no density, so no curve may carry a fill, and every line lies at the value
    // 2.
    ASSERT_NO_THROW(plot_violinplot(figure, std::vector<double>{2, 2, 2}));
    for (QCPCurve* curve : plottables_of<QCPCurve>(figure)) {
        EXPECT_EQ(curve->brush().style(), Qt::NoBrush);
        for (const QPointF& p : points_of(*curve))
            EXPECT_EQ(p.y(), 2);
    }
    EXPECT_TRUE(figure.yAxis->range().contains(2));
}

TEST_F(RendererTest, EcdfRunsThroughTheSortedValuesAndTheirFractions)
{
    QCustomPlot& figure = new_figure();
    plot_ecdf(figure, std::vector<double>{2, 1, 2});
    const auto curves = plottables_of<QCPCurve>(figure);
    ASSERT_EQ(curves.size(), 1u);
    // Sorted 1, 2, 2 gives fractions 1/3, 2/3 and 1, and the repeated 2 keeps both of its points.
    expect_points(points_of(*curves[0]), {{1, 1.0 / 3}, {2, 2.0 / 3}, {2, 1}});
    expect_color(curves[0]->pen().color(), "lightsalmon");
    EXPECT_DOUBLE_EQ(curves[0]->pen().widthF(), pt(2));
    EXPECT_TRUE(curves[0]->scatterStyle().isNone());
    expect_same_text(figure.xAxis->label(), values_label);
    EXPECT_EQ(figure.yAxis->label(), u"ECDF"_s);
}

TEST_F(RendererTest, LineMarkersTakeTheLineColourUntilAMarkerColourIsPushed)
{
    const std::vector<double> values{3, 1, 2};
    QCustomPlot& before = new_figure();
    plot_line(before, values);
    auto graphs = plottables_of<QCPGraph>(before);
    ASSERT_EQ(graphs.size(), 1u);
    expect_points(points_of(*graphs[0]), {{0, 3}, {1, 1}, {2, 2}});
    expect_color(graphs[0]->pen().color(), "steelblue");
    EXPECT_DOUBLE_EQ(graphs[0]->pen().widthF(), pt(2));
    EXPECT_EQ(graphs[0]->lineStyle(), QCPGraph::lsLine);
    // Before any push, the marker's outline and fill both take the line colour.
    QCPScatterStyle marker = graphs[0]->scatterStyle();
    EXPECT_EQ(marker.shape(), QCPScatterStyle::ssCircle);
    EXPECT_DOUBLE_EQ(marker.size(), pt(4));
    expect_color(marker.pen().color(), "steelblue");
    expect_color(marker.brush().color(), "steelblue");
    expect_same_text(before.xAxis->label(), index_label);
    expect_same_text(before.yAxis->label(), value_label);

    PlotSettings settings = default_plot_settings();
    plot_setting(settings, u"marker_color") = u"black"_s;
    // Once a marker colour is pushed, only the marker fill follows it, while the outline keeps the
    // line colour.
    push_plot_defaults(settings);
    QCustomPlot& after = new_figure();
    plot_line(after, values);
    marker = plottables_of<QCPGraph>(after)[0]->scatterStyle();
    expect_color(marker.brush().color(), "black");
    expect_color(marker.pen().color(), "steelblue");
}

TEST_F(RendererTest, ScatterDrawsTranslucentFilledCircles)
{
    QCustomPlot& figure = new_figure();
    plot_scatter(figure, std::vector<double>{3, 1, 2});
    const auto graphs = plottables_of<QCPGraph>(figure);
    ASSERT_EQ(graphs.size(), 1u);
    expect_points(points_of(*graphs[0]), {{0, 3}, {1, 1}, {2, 2}});
    EXPECT_EQ(graphs[0]->lineStyle(), QCPGraph::lsNone);
    const QCPScatterStyle marker = graphs[0]->scatterStyle();
    EXPECT_EQ(marker.shape(), QCPScatterStyle::ssCircle);
    EXPECT_DOUBLE_EQ(marker.size(), pt(6)); // 36 square points
    expect_color(marker.brush().color(), "tomato", 0.7);
    expect_same_text(figure.xAxis->label(), index_label);
    expect_same_text(figure.yAxis->label(), value_label);
}

TEST_F(RendererTest, AreaIsFilledDownToZero)
{
    QCustomPlot& figure = new_figure();
    plot_area(figure, std::vector<double>{2, 3, 4});
    const auto graphs = plottables_of<QCPGraph>(figure);
    ASSERT_EQ(graphs.size(), 1u);
    expect_points(points_of(*graphs[0]), {{0, 2}, {1, 3}, {2, 4}});
    // A graph with a brush and no channel partner is filled to the value 0.
    EXPECT_EQ(graphs[0]->channelFillGraph(), nullptr);
    expect_color(graphs[0]->brush().color(), "lightseagreen", 0.7);
    EXPECT_LE(figure.yAxis->range().lower, 0);
    EXPECT_GT(figure.yAxis->range().upper, 4);
    expect_same_text(figure.xAxis->label(), index_label);
    expect_same_text(figure.yAxis->label(), value_label);
}

TEST_F(RendererTest, StepHoldsEachValueUpToItsIndex)
{
    QCustomPlot& figure = new_figure();
    plot_step(figure, std::vector<double>{1, 3, 2});
    const auto curves = plottables_of<QCPCurve>(figure);
    ASSERT_EQ(curves.size(), 1u);
    // For 1, 3, 2: start at (0, 1), rise at x = 0 to 3, hold to x = 1, drop to 2, then hold to x =
    // 2. So n values give 2n − 1 points.
    expect_points(points_of(*curves[0]), {{0, 1}, {0, 3}, {1, 3}, {1, 2}, {2, 2}});
    expect_color(curves[0]->pen().color(), "mediumpurple");
    EXPECT_DOUBLE_EQ(curves[0]->pen().widthF(), pt(2));
}

TEST_F(RendererTest, PieOfOneToFour)
{
    QCustomPlot& figure = new_figure();
    plot_pie(figure, std::vector<double>{1, 2, 3, 4});
    const std::vector<Wedge> wedges = wedges_of(figure);
    ASSERT_EQ(wedges.size(), 4u);
    // Total 10, so the shares 0.1, 0.2, 0.3 and 0.4 span 36, 72, 108 and 144 degrees, laid end to
    // end counter-clockwise from 0.
    const double starts[] = {0, 36, 108, 216};
    const double ends[] = {36, 108, 216, 360};
    const char* colors[] = {"gold", "yellowgreen", "lightcoral", "lightskyblue"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(wedges[i].start_deg, starts[i], 1e-9) << i;
        EXPECT_NEAR(wedges[i].end_deg, ends[i], 1e-9) << i;
        expect_color(wedges[i].color, colors[i]);
    }

    const std::vector<PlacedText> texts = texts_of(figure);
    // Each name sits at radius 1.1 outside its wedge and each percentage at 0.6 inside, both at
    // the wedge's middle angle.
    const double middles[] = {18, 72, 162, 288};
    const QString shares[] = {u"10.0%"_s, u"20.0%"_s, u"30.0%"_s, u"40.0%"_s};
    for (std::size_t i = 0; i < 4; ++i) {
        const PlacedText* label = find_text(texts, u"Data %1"_s.arg(i + 1));
        ASSERT_NE(label, nullptr) << i;
        EXPECT_NEAR(label->radius, 1.1, 1e-12);
        EXPECT_NEAR(label->angle, middles[i], 1e-9);
        const PlacedText* share = find_text(texts, shares[i]);
        ASSERT_NE(share, nullptr) << i;
        EXPECT_NEAR(share->radius, 0.6, 1e-12);
        EXPECT_NEAR(share->angle, middles[i], 1e-9);
    }
    // A name and a share for each of the four wedges, and no other text.
    EXPECT_EQ(texts.size(), 8u);

    // Only the title shows of the styling.
    EXPECT_EQ(figure.axisRect()->backgroundBrush().style(), Qt::NoBrush);
    for (QCPAxis* axis : figure.axisRect()->axes()) {
        EXPECT_FALSE(axis->visible());
        EXPECT_FALSE(axis->grid()->visible());
    }
    EXPECT_TRUE(figure.xAxis->label().isEmpty());
    EXPECT_TRUE(figure.yAxis->label().isEmpty());
    ASSERT_NE(figure_title(figure), nullptr);
}

TEST_F(RendererTest, PieCyclesItsFourColours)
{
    QCustomPlot& figure = new_figure();
    // Five wedges with four colours: the fifth wraps back to the first colour.
    plot_pie(figure, std::vector<double>{1, 1, 1, 1, 1});
    const std::vector<Wedge> wedges = wedges_of(figure);
    ASSERT_EQ(wedges.size(), 5u);
    expect_color(wedges[0].color, "gold");
    expect_color(wedges[4].color, "gold");
    // The fifth wedge closes the circle next to the first.
    EXPECT_NEAR(wedges[4].end_deg, 360, 1e-9);
}

TEST_F(RendererTest, PieOfOneValueIsAFullDisc)
{
    QCustomPlot& figure = new_figure();
    // wedges_of turns an arc that ends where it began into 0 to 360, so a single value must fill
    // the disc.
    plot_pie(figure, std::vector<double>{7});
    const std::vector<Wedge> wedges = wedges_of(figure);
    ASSERT_EQ(wedges.size(), 1u);
    EXPECT_NEAR(wedges[0].start_deg, 0, 1e-9);
    EXPECT_NEAR(wedges[0].end_deg, 360, 1e-9);
    const std::vector<PlacedText> texts = texts_of(figure);
    EXPECT_NE(find_text(texts, u"Data 1"_s), nullptr);
    EXPECT_NE(find_text(texts, u"100.0%"_s), nullptr);
}

TEST_F(RendererTest, PieAndBarShowTheFirstTenValues)
{
    QCustomPlot& pie = new_figure();
    plot_pie(pie, twelve);
    // Only the first ten of the twelve values become wedges.
    EXPECT_EQ(wedges_of(pie).size(), 10u);
    const std::vector<PlacedText> texts = texts_of(pie);
    EXPECT_NE(find_text(texts, u"Data 10"_s), nullptr);
    EXPECT_EQ(find_text(texts, u"Data 11"_s), nullptr);

    QCustomPlot& bar = new_figure();
    plot_bar(bar, twelve);
    const auto bars = plottables_of<QCPBars>(bar);
    ASSERT_EQ(bars.size(), 1u);
    std::vector<QPointF> expected;
    // Bars sit at keys 0 to 9 and carry the values themselves, not shares.
    for (int i = 0; i < 10; ++i)
        expected.emplace_back(i, twelve[std::size_t(i)]);
    expect_points(points_of(*bars[0]), expected);
    EXPECT_DOUBLE_EQ(bars[0]->width(), 0.8);
    expect_color(bars[0]->brush().color(), "orange", 0.7);
    auto ticker = bar.xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    ASSERT_TRUE(ticker);
    ASSERT_EQ(ticker->ticks().size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ticker->ticks().value(i), u"Data %1"_s.arg(i + 1));
    // QCustomPlot turns labels clockwise for positive angles: -45 is 45 degrees counter-clockwise.
    EXPECT_EQ(bar.xAxis->tickLabelRotation(), -45);
    EXPECT_TRUE(bar.xAxis->label().isEmpty());
    EXPECT_TRUE(bar.yAxis->label().isEmpty());
    // Bars stand on 0, so the y axis starts there.
    EXPECT_EQ(bar.yAxis->range().lower, 0);
}

TEST_F(RendererTest, OtherChartsUseAllTwelveValues)
{
    struct Case
    {
        Renderer render;
        int points;
    };
    // Point counts for twelve values: one per value, except the step chart with 2 × 12 − 1 = 23.
    const Case cases[] = {{plot_line, 12}, {plot_scatter, 12}, {plot_area, 12},
                          {plot_stem, 12}, {plot_ecdf, 12},    {plot_step, 23}};
    for (const Case& c : cases) {
        QCustomPlot& figure = new_figure();
        c.render(figure, twelve, ChartParams{10, u"red"_s, {}, {}});
        ASSERT_GE(figure.plottableCount(), 1);
        // plottable(0) is the first plottable added, so for the stem plot this is the twelve
        // stems, not the two-point base line.
        const auto* first = dynamic_cast<QCPPlottableInterface1D*>(figure.plottable(0));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->dataCount(), c.points);
    }
    QCustomPlot& histogram = new_figure();
    plot_histogram(histogram, twelve);
    double total = 0;
    for (const QPointF& bar : points_of(*plottables_of<QCPBars>(histogram)[0]))
        total += bar.y();
    // Every value falls into some bin, the maximum 42 included, so the counts add up to 12.
    EXPECT_EQ(total, 12);
}

TEST_F(RendererTest, BarsOfNegativeValuesHangDownFromZero)
{
    QCustomPlot& figure = new_figure();
    plot_bar(figure, std::vector<double>{-2, -5});
    const auto bars = plottables_of<QCPBars>(figure);
    ASSERT_EQ(bars.size(), 1u);
    // Bars hang from the base value 0, so negative values run downwards and the y range tops out
    // at 0.
    EXPECT_EQ(bars[0]->baseValue(), 0);
    expect_points(points_of(*bars[0]), {{0, -2}, {1, -5}});
    EXPECT_EQ(figure.yAxis->range().upper, 0);
    EXPECT_LT(figure.yAxis->range().lower, -5);
}

TEST_F(RendererTest, PieFailsOnANegativeValueAmongTheFirstTen)
{
    QCustomPlot& figure = new_figure();
    EXPECT_THROW(plot_pie(figure, std::vector<double>{1, -2, 3}), ChartError);

    // Only the first ten values are checked, so a negative eleventh value is ignored.
    std::vector<double> late_negative(10, 1.0);
    late_negative.push_back(-5);
    QCustomPlot& other = new_figure();
    EXPECT_NO_THROW(plot_pie(other, late_negative));
    EXPECT_EQ(wedges_of(other).size(), 10u);

    QCustomPlot& zeros = new_figure();
    // Values that add up to zero give no shares and are refused.
    EXPECT_THROW(plot_pie(zeros, std::vector<double>{0, 0}), ChartError);
}

TEST_F(RendererTest, PieStaysCircularWhenTheFigureIsResized)
{
    QCustomPlot& figure = new_figure();
    plot_pie(figure, std::vector<double>{1, 2});
    for (const QSize size : {QSize(500, 400), QSize(300, 700)}) {
        figure.resize(size);
        // Setting the viewport lets replot lay the figure out at the new size without showing it.
        figure.setViewport(QRect(QPoint(0, 0), size));
        figure.replot();
        const QRect rect = figure.axisRect()->rect();
        // Equal units on both axes: as many pixels per unit across as up.
        EXPECT_NEAR(rect.width() / figure.xAxis->range().size(), rect.height() / figure.yAxis->range().size(), 1e-9);
        // The range must still reach radius 1.1, where the names sit.
        EXPECT_GE(figure.xAxis->range().upper, 1.1);
        EXPECT_GE(figure.yAxis->range().upper, 1.1);
    }
}

TEST_F(RendererTest, StemsRiseFromAGrayBaseLine)
{
    QCustomPlot& figure = new_figure();
    plot_stem(figure, std::vector<double>{3, -1, 2});
    const auto graphs = plottables_of<QCPGraph>(figure);
    ASSERT_EQ(graphs.size(), 2u);
    // The two graphs are matched by line style, without assuming which one was added first.
    QCPGraph* stems = graphs[0]->lineStyle() == QCPGraph::lsImpulse ? graphs[0] : graphs[1];
    QCPGraph* base = stems == graphs[0] ? graphs[1] : graphs[0];
    EXPECT_EQ(stems->lineStyle(), QCPGraph::lsImpulse); // each from 0 to its value
    expect_points(points_of(*stems), {{0, 3}, {1, -1}, {2, 2}});
    expect_color(stems->pen().color(), "darkkhaki");
    EXPECT_DOUBLE_EQ(stems->pen().widthF(), pt(2));
    EXPECT_EQ(stems->scatterStyle().shape(), QCPScatterStyle::ssCircle);
    EXPECT_DOUBLE_EQ(stems->scatterStyle().size(), pt(6));
    expect_color(stems->scatterStyle().brush().color(), "darkkhaki");

    // The base line runs at 0 from the first index to the last.
    expect_points(points_of(*base), {{0, 0}, {2, 0}});
    expect_color(base->pen().color(), "gray");
    EXPECT_DOUBLE_EQ(base->pen().widthF(), pt(1));
    expect_same_text(figure.xAxis->label(), index_label);
    expect_same_text(figure.yAxis->label(), value_label);

    PlotSettings settings = default_plot_settings();
    plot_setting(settings, u"marker_color") = u"black"_s;
    // After a push, the stem markers take the pushed fill while their outline stays dark khaki.
    push_plot_defaults(settings);
    QCustomPlot& after = new_figure();
    plot_stem(after, std::vector<double>{3, -1, 2});
    for (QCPGraph* graph : plottables_of<QCPGraph>(after)) {
        if (graph->lineStyle() == QCPGraph::lsImpulse) {
            expect_color(graph->scatterStyle().brush().color(), "black");
            expect_color(graph->scatterStyle().pen().color(), "darkkhaki");
        }
    }
}

TEST_F(RendererTest, QuiverArrowsGoFromEachIndexByTheNextDifference)
{
    QCustomPlot& figure = new_figure();
    // Differences are 5 − 3 = 2 and 4 − 5 = −1, so arrow 0 runs from x = 0 to 2 and arrow 1 from x
    // = 1 to 0, all at y = 0; n values give n − 1 arrows.
    plot_quiver(figure, std::vector<double>{3, 5, 4});
    const auto quivers = plottables_of<QuiverArrows>(figure);
    ASSERT_EQ(quivers.size(), 1u);
    const auto& arrows = quivers[0]->arrows();
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].start, QPointF(0, 0));
    EXPECT_EQ(arrows[0].end, QPointF(2, 0));
    EXPECT_EQ(arrows[1].start, QPointF(1, 0));
    EXPECT_EQ(arrows[1].end, QPointF(0, 0));
    expect_color(quivers[0]->pen().color(), "darkcyan");
    EXPECT_NE(quivers[0]->head().style(), QCPLineEnding::esNone);
    // The x range gives one unit of margin around 0 to 2, and the y range spans −1 to 1 around the
    // arrows' line.
    EXPECT_EQ(figure.xAxis->range(), QCPRange(-1, 3));
    EXPECT_EQ(figure.yAxis->range(), QCPRange(-1, 1));
    expect_same_text(figure.xAxis->label(), index_label);
    EXPECT_TRUE(figure.yAxis->label().isEmpty());
}

TEST_F(RendererTest, QuiverOfOneValueDrawsNothing)
{
    QCustomPlot& figure = new_figure();
    // One value has no difference, so nothing is drawn, though the x axis title is still set.
    plot_quiver(figure, std::vector<double>{5});
    EXPECT_EQ(figure.plottableCount(), 0);
    EXPECT_EQ(figure.itemCount(), 0);
    expect_same_text(figure.xAxis->label(), index_label);
    EXPECT_TRUE(figure.yAxis->label().isEmpty());
}

TEST_F(RendererTest, QqPlotDrawsScipysQuantilesAndTheQuartileLine)
{
    for (const QqFixtureCase& c : read_qq_fixture()) {
        SCOPED_TRACE(::testing::Message() << c.values.size() << " values");
        QCustomPlot& figure = new_figure(u"Q-Q Plot"_s);
        if (c.values.front() == -1e300) {
            // A range of 2e300 and 5% more is beyond a double: refused, as the other charts refuse it.
            EXPECT_THROW(plot_qq(figure, c.values), ChartError);
            continue;
        }
        plot_qq(figure, c.values);
        const auto graphs = plottables_of<QCPGraph>(figure);
        ASSERT_EQ(graphs.size(), 1u);
        const std::vector<QPointF> points = points_of(*graphs[0]);
        std::vector<double> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(points.size(), sorted.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            // Theoretical quantiles come from another computation and are compared with tolerance;
            // sample quantiles are the sorted input itself and must match exactly.
            expect_close(points[k].x(), c.theoretical[k], "theoretical quantile");
            EXPECT_EQ(points[k].y(), sorted[k]);
        }
        EXPECT_EQ(graphs[0]->lineStyle(), QCPGraph::lsNone);
        EXPECT_EQ(graphs[0]->scatterStyle().shape(), QCPScatterStyle::ssCircle);
        expect_color(graphs[0]->scatterStyle().brush().color(), "tomato");

        const auto lines = items_of<QCPItemStraightLine>(figure);
        ASSERT_EQ(lines.size(), 1u);
        // c.line holds x1, y1, x2 and y2 of the quartile line's two points.
        expect_close(lines[0]->point1->coords().x(), c.line[0], "x1");
        EXPECT_EQ(lines[0]->point1->coords().y(), c.line[1]);
        expect_close(lines[0]->point2->coords().x(), c.line[2], "x2");
        EXPECT_EQ(lines[0]->point2->coords().y(), c.line[3]);
        expect_color(lines[0]->pen().color(), "steelblue");

        expect_same_text(figure.xAxis->label(), u"چندک‌های نظری"_s);
        expect_same_text(figure.yAxis->label(), u"چندک‌های نمونه"_s);
        EXPECT_TRUE(figure.xAxis->range().contains(c.theoretical.front()));
        EXPECT_TRUE(figure.yAxis->range().contains(sorted.back()));
    }
}

TEST_F(RendererTest, QqPlotTakesThePushedMarkerAndLineColours)
{
    PlotSettings settings = default_plot_settings();
    plot_setting(settings, u"marker_color") = u"navy"_s;
    plot_setting(settings, u"line_color") = u"green"_s;
    push_plot_defaults(settings);
    QCustomPlot& figure = new_figure(u"Q-Q Plot"_s);
    plot_qq(figure, std::vector<double>{1, 2, 4});
    const auto graphs = plottables_of<QCPGraph>(figure);
    ASSERT_EQ(graphs.size(), 1u);
    // Unlike the line chart, the Q-Q markers take the pushed colour for both fill and outline.
    expect_color(graphs[0]->scatterStyle().brush().color(), "navy");
    expect_color(graphs[0]->scatterStyle().pen().color(), "navy");
    expect_color(items_of<QCPItemStraightLine>(figure).at(0)->pen().color(), "green");
}

TEST_F(RendererTest, QqPlotOfFewerThanTwoOrEqualValuesIsNotDrawn)
{
    for (const std::vector<double>& values : {std::vector<double>{3}, std::vector<double>{2, 2, 2}}) {
        QCustomPlot& figure = new_figure(u"Q-Q Plot"_s);
        // A single value, or values that are all equal, cannot be plotted against quantiles and
        // throw ChartError.
        EXPECT_THROW(plot_qq(figure, values), ChartError) << values.size() << " values";
    }
}

TEST_F(RendererTest, QqPlotOfAMillionValuesKeepsBothTails)
{
    std::vector<double> values(1000000);
    std::mt19937 generator(3);
    std::normal_distribution<double> normal(0, 1);
    for (double& v : values)
        v = normal(generator);
    QCustomPlot& figure = new_figure(u"Q-Q Plot"_s);
    plot_qq(figure, values);
    const std::vector<QPointF> points = points_of(*plottables_of<QCPGraph>(figure).at(0));
    // A million points are thinned below 40,000, yet the extreme values at both ends are kept.
    EXPECT_LT(points.size(), 40000u);
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    EXPECT_EQ(points.front().y(), *lowest);
    EXPECT_EQ(points.back().y(), *highest);
    // The normal quantiles (scipy) of the most extreme plotting positions, 0.5 / n and (n - 0.5) / n.
    EXPECT_NEAR(points.front().x(), -4.891638475698591, 1e-9);
    EXPECT_NEAR(points.back().x(), 4.89163847571478, 1e-9);
}

TEST_F(RendererTest, ValuesThatCannotBeDrawnFailEveryRenderer)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An infinity, a NaN, a negative infinity and an empty sample must each be refused by every
    // renderer.
    const std::vector<std::vector<double>> bad{{1, inf, 2}, {nan}, {1, -inf}, {}};
    for (const ChartCategory& category : make_chart_catalogue()) {
        for (const ChartEntry& entry : category.charts) {
            for (const auto& values : bad) {
                QCustomPlot& figure = new_figure(entry.name);
                EXPECT_THROW(entry.func(figure, values, entry.params), ChartError) << entry.name.toStdString();
                // A figure left by a refused draw must still replot.
                figure.replot();
            }
        }
    }
}

TEST_F(RendererTest, HugeValuesAreDrawnOrRefusedWithoutHarm)
{
    const std::vector<double> huge{1e300, -1e300, 5};
    for (const ChartCategory& category : make_chart_catalogue()) {
        for (const ChartEntry& entry : category.charts) {
            QCustomPlot& figure = new_figure(entry.name);
            try {
                // Each renderer may either draw or refuse with ChartError; either way the figure
                // must then render to a non-null pixmap.
                entry.func(figure, huge, entry.params);
            } catch (const ChartError&) {
            }
            figure.replot();
            EXPECT_FALSE(figure.toPixmap().isNull()) << entry.name.toStdString();
        }
    }
}

TEST(ChartCatalogue, ListsThirteenChartsInFourCategories)
{
    struct Chart
    {
        QString name;
        Renderer func;
        int bins;
        QString color;
        QStringList colors;
        // Only the Q-Q entry sets a line colour; the others expect it empty.
        QString line_color = {};
    };
    struct Category
    {
        QString name;
        std::vector<Chart> charts;
    };
    const QStringList pie_colors{u"gold"_s, u"yellowgreen"_s, u"lightcoral"_s, u"lightskyblue"_s};
    const std::vector<Category> expected{
        {u"توزیع داده‌ها"_s,
         {{u"Histogram"_s, plot_histogram, 10, u"skyblue"_s, {}},
          {u"Boxplot"_s, plot_boxplot, -1, u"lightgreen"_s, {}},
          {u"Violin Plot"_s, plot_violinplot, -1, u"lightcoral"_s, {}},
          {u"ECDF"_s, plot_ecdf, -1, u"lightsalmon"_s, {}}}},
        {u"نمایش تغییرات"_s,
         {{u"Line Plot"_s, plot_line, -1, u"steelblue"_s, {}},
          {u"Scatter Plot"_s, plot_scatter, -1, u"tomato"_s, {}},
          {u"Area Chart"_s, plot_area, -1, u"lightseagreen"_s, {}},
          {u"Step Chart"_s, plot_step, -1, u"mediumpurple"_s, {}}}},
        {u"نمایش روابط"_s,
         {{u"Pie Chart"_s, plot_pie, -1, {}, pie_colors}, {u"Bar Chart"_s, plot_bar, -1, u"orange"_s, {}}}},
        {u"سایر نمودارها"_s,
         {{u"Stem Plot"_s, plot_stem, -1, u"darkkhaki"_s, {}},
          {u"Quiver Plot"_s, plot_quiver, -1, u"darkcyan"_s, {}},
          {u"Q-Q Plot"_s, plot_qq, -1, u"tomato"_s, {}, u"steelblue"_s}}},
    };
    const ChartCatalogue catalogue = make_chart_catalogue();
    ASSERT_EQ(catalogue.size(), expected.size());
    for (std::size_t c = 0; c < expected.size(); ++c) {
        expect_same_text(catalogue[c].name, expected[c].name);
        ASSERT_EQ(catalogue[c].charts.size(), expected[c].charts.size());
        for (std::size_t i = 0; i < expected[c].charts.size(); ++i) {
            const ChartEntry& entry = catalogue[c].charts[i];
            const Chart& want = expected[c].charts[i];
            EXPECT_EQ(entry.name, want.name);
            EXPECT_EQ(entry.func, want.func) << want.name.toStdString();
            // A bin count is checked only where it is positive; −1 marks entries whose bins are
            // not compared.
            if (want.bins > 0) {
                EXPECT_EQ(entry.params.bins, want.bins);
            }
            EXPECT_EQ(entry.params.color, want.color) << want.name.toStdString();
            EXPECT_EQ(entry.params.colors, want.colors) << want.name.toStdString();
            EXPECT_EQ(entry.params.line_color, want.line_color) << want.name.toStdString();
        }
    }
}

TEST(ChartCatalogue, FindsAChartByName)
{
    const ChartCatalogue catalogue = make_chart_catalogue();
    const ChartEntry* pie = find_chart(catalogue, u"Pie Chart");
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->func, plot_pie);
    // Lookup matches exact names only, so a different letter case finds nothing.
    EXPECT_EQ(find_chart(catalogue, u"pie chart"), nullptr);
    EXPECT_EQ(find_chart(catalogue, u"Radar"), nullptr);
}
