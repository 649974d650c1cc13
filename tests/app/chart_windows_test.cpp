/*
 * Drives the chart selection, chart display and plot customisation windows through the AppTest
 * fixture and checks the widgets they build. The helpers tick boxes by object name in the
 * selection window and press its show button. They then read each QCustomPlot back out of the grid
 * inside the chart window's scroll area, keyed by figure title, so a test can compare a whole
 * placement map at once. Tests that open windows more than once close them and call
 * flush_deletions first, and each closed window is expected to be gone afterwards. The prompts and
 * console fakes record every message box and log line for the checks.
 */
#include "support/app_fixture.h"

#include "charts/ui/figures.h"
#include "charts/ui/plot_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>

#include <qcustomplot.h>

namespace da::testing {
namespace {

class ChartWindowsTest : public AppTest
{
protected:
    void open_selection() { choose(QStringLiteral("open_plot_selection_window")); }
    QCheckBox* box(const QString& name) const { return find_named<QCheckBox>(app->plot_selection_window(), name); }
    QPushButton* show_button() const
    {
        return find_named<QPushButton>(app->plot_selection_window(), QStringLiteral("show_selected_plots"));
    }
    // Each opening of the selection window starts unticked, so only the listed boxes are ticked
    // when the button is pressed. The names are the chart titles used as keys elsewhere, for
    // example "Line Plot".
    void show_charts(const QStringList& names)
    {
        open_selection();
        for (const QString& name : names)
            box(name)->setChecked(true);
        show_button()->click();
    }
    // The grid cell (row, column) of each chart shown, by name.
    std::map<QString, std::pair<int, int>> cell_of_charts() const
    {
        std::map<QString, std::pair<int, int>> cells;
        // Goes from the scroll area to its content widget to the first grid layout under it. This
        // assumes the chart window holds one scroll area with one grid.
        auto* grid = app->plot_window()->findChild<QScrollArea*>()->widget()->findChild<QGridLayout*>();
        for (int i = 0; i < grid->count(); ++i) {
            int row, column, rs, cs;
            grid->getItemPosition(i, &row, &column, &rs, &cs);
            // Each grid item is a layout whose first item is the cell widget. A cell with no
            // QCustomPlot child is a chart that failed to draw, and it is stored under a key such
            // as "<empty 0,1>" so tests can check the hole.
            QLayout* cell_box = grid->itemAt(i)->layout();
            QWidget* cell = cell_box->itemAt(0)->widget();
            if (auto* figure = cell->findChild<QCustomPlot*>())
                cells[figure_title_text(*figure)] = {row, column};
            else
                cells[QStringLiteral("<empty %1,%2>").arg(row).arg(column)] = {row, column};
        }
        return cells;
    }
    static QString figure_title_text(QCustomPlot& figure)
    {
        // A figure with no title element maps to an empty key. Because titles are map keys, two
        // cells with the same title would keep only the later one.
        return figure_title(figure) ? figure_title(figure)->text() : QString();
    }
    QStringList canvas_names() const
    {
        QStringList names;
        for (const auto& canvas : app->plot_canvases())
            names << canvas.name;
        return names;
    }
};

// findChildren returns children in creation order. The expected lists therefore also fix the order
// in which the window builds its five labels and its thirteen boxes.
TEST_F(ChartWindowsTest, SelectionWindowListsTheCatalogueUnderItsCategories)
{
    open_selection();
    ASSERT_TRUE(window_exists(app->plot_selection_window()));
    EXPECT_EQ(app->plot_selection_window()->windowTitle(), QStringLiteral("انتخاب نمودارها"));
    EXPECT_EQ(app->plot_selection_window()->size(), QSize(400, 500));
    QStringList labels;
    for (auto* label : app->plot_selection_window()->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("انتخاب نمودارها:"), QStringLiteral("توزیع داده‌ها"),
                                   QStringLiteral("نمایش تغییرات"), QStringLiteral("نمایش روابط"),
                                   QStringLiteral("سایر نمودارها")}));
    QStringList boxes;
    for (auto* b : app->plot_selection_window()->findChildren<QCheckBox*>()) {
        boxes << b->text();
        EXPECT_FALSE(b->isChecked());
    }
    EXPECT_EQ(boxes,
              (QStringList{"Histogram", "Boxplot", "Violin Plot", "ECDF", "Line Plot", "Scatter Plot", "Area Chart",
                           "Step Chart", "Pie Chart", "Bar Chart", "Stem Plot", "Quiver Plot", "Q-Q Plot"}));
    EXPECT_EQ(show_button()->text(), QStringLiteral("نمایش نمودارها"));
}

// With nothing ticked, show produces exactly one warning and no chart window.
TEST_F(ChartWindowsTest, NothingTickedOnlyWarns)
{
    open_selection();
    show_button()->click();
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("هشدار"));
    EXPECT_EQ(messages[0].text, QStringLiteral("لطفاً حداقل یک نمودار انتخاب کنید."));
    EXPECT_FALSE(window_exists(app->plot_window()));
}

// Placement ignores the order of ticking. Charts go in catalogue order, two per row, left then
// right. Four values give every chart here enough data, so no cell is expected to be empty.
TEST_F(ChartWindowsTest, ChartsFillTheGridRowByRowInCatalogueOrder)
{
    set_entry_texts({"1", "2", "3", "4"});
    struct Case
    {
        QStringList ticked; // in any order
        std::map<QString, std::pair<int, int>> cells;
    };
    // Step, Pie, Bar, Stem and Quiver are catalogue entries 8 to 12. They fill (0,0), (0,1),
    // (1,0), (1,1) and (2,0) whatever order they were ticked in.
    const Case cases[] = {
        {{"ECDF"}, {{"ECDF", {0, 0}}}},
        {{"Line Plot", "Histogram"}, {{"Histogram", {0, 0}}, {"Line Plot", {0, 1}}}},
        {{"Bar Chart", "Boxplot", "ECDF"}, {{"Boxplot", {0, 0}}, {"ECDF", {0, 1}}, {"Bar Chart", {1, 0}}}},
        {{"Quiver Plot", "Stem Plot", "Bar Chart", "Pie Chart", "Step Chart"},
         {{"Step Chart", {0, 0}},
          {"Pie Chart", {0, 1}},
          {"Bar Chart", {1, 0}},
          {"Stem Plot", {1, 1}},
          {"Quiver Plot", {2, 0}}}},
    };
    for (const Case& c : cases) {
        show_charts(c.ticked);
        ASSERT_TRUE(window_exists(app->plot_window()));
        EXPECT_EQ(app->plot_window()->windowTitle(), QStringLiteral("نمایش نمودارها"));
        EXPECT_EQ(cell_of_charts(), c.cells) << c.ticked.join(',').toStdString();
        // There is one canvas per chart drawn.
        EXPECT_EQ(app->plot_canvases().size(), c.cells.size());
        // Both windows are closed and deletions flushed so the next case opens fresh windows with
        // no boxes left ticked.
        app->plot_window()->close();
        app->plot_selection_window()->close();
        flush_deletions();
    }
    // Zero after the loop shows that the closed chart windows kept no figure alive.
    EXPECT_EQ(open_figure_count(), 0) << "closing the chart window discards every figure";
}

// Thirteen charts at two per row need seven rows. Catalogue index i goes to row i/2, column i%2.
// Stem Plot (index 10) lands at (5,0), Quiver Plot (11) at (5,1) and Q-Q Plot (12) alone at (6,0).
TEST_F(ChartWindowsTest, AllThirteenChartsMakeSevenRowsAndTheAreaScrolls)
{
    set_entry_texts({"3", "1", "4", "1", "5", "9", "2", "6", "5", "3", "5", "8"});
    open_selection();
    for (auto* b : app->plot_selection_window()->findChildren<QCheckBox*>())
        b->setChecked(true);
    show_button()->click();
    ASSERT_EQ(app->plot_canvases().size(), 13u);
    const auto cells = cell_of_charts();
    EXPECT_EQ(cells.at("Histogram"), std::make_pair(0, 0));
    EXPECT_EQ(cells.at("Boxplot"), std::make_pair(0, 1));
    EXPECT_EQ(cells.at("Stem Plot"), std::make_pair(5, 0));
    EXPECT_EQ(cells.at("Quiver Plot"), std::make_pair(5, 1));
    EXPECT_EQ(cells.at("Q-Q Plot"), std::make_pair(6, 0)) << "alone at the left of the last row";
    auto* area = app->plot_window()->findChild<QScrollArea*>();
    // wait_until polls because the scroll range is set only after layout runs. A maximum above
    // zero means the seven rows are taller than the visible area.
    EXPECT_TRUE(wait_until([&] { return area->verticalScrollBar()->maximum() > 0; }));
    EXPECT_TRUE(prompts.calls().empty());
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST_F(ChartWindowsTest, AFailedChartLeavesItsCellEmptyAndIsReportedOnce)
{
    // With -1 among the values, Pie Chart is expected to fail while Line Plot draws. Line Plot
    // (catalogue 5) takes (0,0), and Pie Chart (catalogue 9) keeps its cell (0,1) empty and adds
    // no canvas.
    set_entry_texts({"3", "-1", "4"});
    show_charts({"Pie Chart", "Line Plot"});
    const auto cells = cell_of_charts();
    EXPECT_EQ(cells.at("Line Plot"), std::make_pair(0, 0));
    EXPECT_TRUE(cells.count("<empty 0,1>"));
    EXPECT_EQ(canvas_names(), QStringList{"Line Plot"});
    // The failure is logged to the console exactly once, and only the prefix of the line is
    // checked.
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines()[0].startsWith(QStringLiteral("خطا در رسم نمودار Pie Chart: ")));
}

TEST_F(ChartWindowsTest, NoDataShowsTheErrorOverTheChartWindowThenDestroysIt)
{
    // No entry texts are set, so there is no data. The error box is parented to the chart window,
    // which is then destroyed while the selection window stays open.
    show_charts({"Histogram"});
    const auto messages = prompts.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QStringLiteral("خطا"));
    EXPECT_EQ(messages[0].text, QStringLiteral("هیچ داده‌ای برای نمایش وجود ندارد."));
    EXPECT_EQ(messages[0].parent->windowTitle(), QStringLiteral("نمایش نمودارها"));
    EXPECT_FALSE(window_exists(app->plot_window()));
    EXPECT_TRUE(window_exists(app->plot_selection_window()));
}

TEST_F(ChartWindowsTest, CanvasesFollowTheirCellsAndTheSelectionWindowKeepsItsTicks)
{
    set_entry_texts({"1", "2", "3"});
    show_charts({"Line Plot"});
    // processEvents lets the layout give the figure its first size before that size is recorded.
    QCoreApplication::processEvents();
    QCustomPlot* figure = app->plot_canvases().at(0).figure;
    const QSize before = figure->size();
    app->plot_window()->resize(1200, 900);
    // The figure must grow in both width and height, showing that it follows its cell as the
    // window grows.
    EXPECT_TRUE(wait_until([&] { return figure->width() > before.width() && figure->height() > before.height(); }));

    app->plot_window()->close();
    flush_deletions();
    // The ticks survive the chart window closing because the selection window itself was not
    // closed.
    app->plot_button()->click(); // focuses the selection window that is still open
    EXPECT_TRUE(box("Line Plot")->isChecked());
    app->plot_selection_window()->close();
    flush_deletions();
    // Once the selection window is closed and deleted, a new opening starts from scratch.
    open_selection();
    EXPECT_FALSE(box("Line Plot")->isChecked()) << "a new opening starts unticked";
}

TEST_F(ChartWindowsTest, CustomisationEditsAreLiveAndConfirmPushes)
{
    choose(QStringLiteral("open_plot_customization_window"));
    ASSERT_TRUE(window_exists(app->customization_window()));
    const auto combo = [&](const QString& key) { return find_named<QComboBox>(app->customization_window(), key); };
    const QStringList keys{"background_color", "title_color", "label_color",
                           "grid_color",       "line_color",  "marker_color"};
    // There is one editable combo per colour key, each offering exactly color_options.
    EXPECT_EQ(app->customization_window()->findChildren<QComboBox*>().size(), 6);
    QStringList shown;
    for (const QString& key : keys) {
        shown << combo(key)->currentText();
        QStringList items;
        for (int i = 0; i < combo(key)->count(); ++i)
            items << combo(key)->itemText(i);
        EXPECT_EQ(items, app->color_options());
        EXPECT_TRUE(combo(key)->isEditable());
    }
    EXPECT_EQ(shown, (QStringList{"white", "black", "black", "lightgray", "steelblue", "tomato"}));

    // Changing a combo updates plot_settings at once, but plot_defaults only changes on confirm.
    combo("marker_color")->setCurrentIndex(0); // "red"
    EXPECT_EQ(plot_setting(app->plot_settings(), u"marker_color"), QStringLiteral("red"));
    app->customization_window()->close(); // no push
    flush_deletions();
    EXPECT_NE(plot_defaults().marker_face, QColor(Qt::red)) << "closing without confirming pushes nothing";

    choose(QStringLiteral("open_plot_customization_window"));
    EXPECT_EQ(combo("marker_color")->currentText(), QStringLiteral("red"));
    // One invalid text blocks the whole confirm. marker_face stays as it was even though
    // marker_color already holds "red".
    combo("title_color")->setEditText(QStringLiteral("not a colour"));
    auto* confirm = find_named<QPushButton>(app->customization_window(), QStringLiteral("apply_plot_customizations"));
    EXPECT_EQ(confirm->text(), QStringLiteral("تأیید"));
    const auto previous_marker = plot_defaults().marker_face;
    confirm->click();
    EXPECT_TRUE(window_exists(app->customization_window())) << "a refused colour keeps the window open";
    ASSERT_EQ(prompts.messages().size(), 1u) << "the refusal is shown in a warning box";
    EXPECT_EQ(prompts.messages()[0].message_kind, MessageKind::Warning);
    EXPECT_EQ(plot_defaults().marker_face, previous_marker);

    // With both texts valid, confirm closes the window and pushes black as the marker face.
    combo("title_color")->setEditText(QStringLiteral("navy"));
    combo("marker_color")->setEditText(QStringLiteral("black"));
    confirm->click();
    EXPECT_FALSE(window_exists(app->customization_window()));
    ASSERT_TRUE(plot_defaults().marker_face.has_value());
    EXPECT_EQ(*plot_defaults().marker_face, QColor(Qt::black));
}

} // namespace
} // namespace da::testing
