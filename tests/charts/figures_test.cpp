/*
 * Tests the figure factory and the figure registry. prepare_chart_figure turns a size in inches
 * and a title into a parentless QCustomPlot at 100 pixels per inch, styles it from a PlotSettings,
 * and registers it. A bad size throws ChartError and a bad colour throws ColorError, and neither
 * leaves a figure registered. The registry tracks the open figures and the current one.
 * close_figure only unregisters a figure, and discard_all_figures deletes the parentless ones.
 * ChartTest restores the plot defaults and discards figures after each test, so counts start from
 * zero.
 */
#include "chart_test_support.h"

#include "charts/ui/figures.h"

#include <QPointer>
#include <QWidget>

#include <limits>

using namespace da;
using namespace da::test;
using namespace Qt::StringLiterals;

namespace {

class FigureTest : public ChartTest
{
};

// The bottom, left, top and right axes of the single axis rect, in that order.
std::vector<QCPAxis*> all_axes(QCustomPlot& figure)
{
    return {figure.xAxis, figure.yAxis, figure.xAxis2, figure.yAxis2};
}

} // namespace

TEST_F(FigureTest, HasTheSizeInInchesAtOneHundredPixelsPerInch)
{
    // 5 by 4 inches gives 500 by 400 pixels, and 8 by 6 gives 800 by 600. No parent means the
    // figure is loose until a window adopts it.
    QCustomPlot* small = prepare_chart_figure(5, 4, u"A"_s, default_plot_settings());
    QCustomPlot* large = prepare_chart_figure(8, 6, u"B"_s, default_plot_settings());
    EXPECT_EQ(small->size(), QSize(500, 400));
    EXPECT_EQ(static_cast<QWidget*>(small)->sizeHint(), QSize(500, 400));
    EXPECT_EQ(large->size(), QSize(800, 600));
    EXPECT_EQ(small->axisRectCount(), 1);
    EXPECT_EQ(small->parent(), nullptr);
}

TEST_F(FigureTest, RefusesASizeThatIsNoSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero width, negative height, NaN, and a billion inches are all refused. The count stays at
    // 0, so a refused figure is never registered.
    for (const auto& [width, height] : {std::pair{0.0, 4.0}, {5.0, -1.0}, {nan, 4.0}, {5.0, 1e9}})
        EXPECT_THROW(prepare_chart_figure(width, height, u"A"_s, default_plot_settings()), ChartError);
    EXPECT_EQ(open_figure_count(), 0);
}

TEST_F(FigureTest, DefaultSettingsGiveTheDefaultLook)
{
    QCustomPlot& figure = new_figure(u"Histogram"_s);
    // Replot so the layout has placed the title before its rectangle is read.
    figure.replot();

    EXPECT_EQ(figure.axisRect()->backgroundBrush().color(), QColor(Qt::white));
    EXPECT_EQ(figure.axisRect()->backgroundBrush().style(), Qt::SolidPattern);
    for (QCPAxis* axis : {figure.xAxis, figure.yAxis}) {
        expect_color(axis->tickPen().color(), "black");
        expect_color(axis->subTickPen().color(), "black");
        expect_color(axis->tickLabelColor(), "black");
        expect_color(axis->labelColor(), "black");
        EXPECT_TRUE(axis->grid()->visible());
        // Grid lines use the grid colour at alpha 77 out of 255, about 0.3.
        expect_color(axis->grid()->pen().color(), "lightgray", 77 / 255.0);
        EXPECT_EQ(axis->grid()->pen().style(), Qt::SolidLine);
    }
    // All four borders, the top and right ones too.
    for (QCPAxis* axis : all_axes(figure)) {
        EXPECT_TRUE(axis->visible());
        expect_color(axis->basePen().color(), "lightgray");
    }
    for (QCPAxis* axis : {figure.xAxis2, figure.yAxis2}) {
        EXPECT_FALSE(axis->ticks());
        EXPECT_FALSE(axis->tickLabels());
    }

    QCPTextElement* title = figure_title(figure);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), u"Histogram"_s);
    expect_color(title->textColor(), "black");
    // The title sits above the axes.
    EXPECT_LT(title->outerRect().bottom(), figure.axisRect()->rect().top() + 1);
}

TEST_F(FigureTest, UsesFontsThatCoverPersian)
{
    QCustomPlot& figure = new_figure();
    for (const QFont& font : {figure_title(figure)->font(), figure.xAxis->labelFont(), figure.yAxis->tickLabelFont()})
        EXPECT_TRUE(font.families().contains(u"Noto Sans Arabic"_s)) << font.families().join(u',').toStdString();
}

TEST_F(FigureTest, TakesEachColourFromItsSetting)
{
    PlotSettings settings = default_plot_settings();
    // Each key changes one colour. grid_color must reach both the grid pens and all four border
    // pens.
    plot_setting(settings, u"background_color") = u"navy"_s;
    plot_setting(settings, u"title_color") = u"green"_s;
    plot_setting(settings, u"label_color") = u"purple"_s;
    plot_setting(settings, u"grid_color") = u"red"_s;
    QCustomPlot* figure = prepare_chart_figure(5, 4, u"X"_s, settings);

    EXPECT_EQ(figure->axisRect()->backgroundBrush().color(), QColor(u"navy"_s));
    expect_color(figure_title(*figure)->textColor(), "green");
    for (QCPAxis* axis : {figure->xAxis, figure->yAxis}) {
        expect_color(axis->tickPen().color(), "purple");
        expect_color(axis->tickLabelColor(), "purple");
        expect_color(axis->labelColor(), "purple");
        expect_color(axis->grid()->pen().color(), "red", 77 / 255.0);
    }
    for (QCPAxis* axis : all_axes(*figure))
        expect_color(axis->basePen().color(), "red");
}

TEST_F(FigureTest, FailsOnAColourSettingThatIsNoColour)
{
    struct Case
    {
        const char16_t* key;
        bool fails;
    };
    // Line and marker colours only matter for the global defaults, not for the figure.
    const Case cases[] = {{u"background_color", true}, {u"title_color", true}, {u"label_color", true},
                          {u"grid_color", true},       {u"line_color", false}, {u"marker_color", false}};
    for (const Case& c : cases) {
        PlotSettings settings = default_plot_settings();
        plot_setting(settings, c.key) = u"abc"_s;
        const int open_before = open_figure_count();
        if (c.fails) {
            EXPECT_THROW(prepare_chart_figure(5, 4, u"X"_s, settings), ColorError)
                << QStringView(c.key).toString().toStdString();
            // A refused colour leaves the registry count unchanged.
            EXPECT_EQ(open_figure_count(), open_before);
        } else {
            EXPECT_NO_THROW(prepare_chart_figure(5, 4, u"X"_s, settings));
            EXPECT_EQ(open_figure_count(), open_before + 1);
        }
    }
}

TEST_F(FigureTest, RegistryTracksOpenFigures)
{
    discard_all_figures();
    QCustomPlot* first = prepare_chart_figure(5, 4, u"A"_s, default_plot_settings());
    QCustomPlot* second = prepare_chart_figure(5, 4, u"B"_s, default_plot_settings());
    EXPECT_EQ(open_figure_count(), 2);
    // The most recently prepared figure is the current one.
    EXPECT_EQ(current_figure(), second);

    // Closing forgets the figure but leaves the widget to its owner.
    close_figure(second);
    EXPECT_EQ(open_figure_count(), 1);
    EXPECT_FALSE(is_figure_open(second));
    EXPECT_EQ(current_figure(), first);
    // close_figure does not delete, so the test must delete the widget itself.
    delete second;

    // A figure its owner has deleted is no longer counted.
    delete first;
    // Deleting a figure directly also drops it from the count and from current_figure.
    EXPECT_EQ(open_figure_count(), 0);
    EXPECT_EQ(current_figure(), nullptr);
}

TEST_F(FigureTest, DiscardingDeletesLooseFiguresAndLeavesEmbeddedOnesToTheirWindow)
{
    discard_all_figures();
    QPointer<QCustomPlot> loose = prepare_chart_figure(5, 4, u"A"_s, default_plot_settings());
    QPointer<QCustomPlot> embedded = prepare_chart_figure(5, 4, u"B"_s, default_plot_settings());
    QPointer<QCustomPlot> destroyed = prepare_chart_figure(5, 4, u"C"_s, default_plot_settings());
    QWidget window;
    embedded->setParent(&window);
    // One figure is deleted before discarding, so discard_all_figures must cope with an entry
    // whose widget is already gone.
    delete destroyed.data();

    // The loose figure is deleted and the embedded one survives, owned by window until the end of
    // scope. All three are forgotten.
    discard_all_figures();
    EXPECT_TRUE(loose.isNull());
    EXPECT_FALSE(embedded.isNull());
    EXPECT_EQ(open_figure_count(), 0);
}
