/*
 * Checks the main window as it starts: its title, size, menu bar, result table, buttons and ten
 * entries. It then checks how the value area and the table share extra height, that the grid
 * scrolls sideways in a narrow window, that the outer result scroll bar and the table's own move
 * together, and that a command which throws is reported on the console without stopping later
 * commands. Each test works on the app and console of the AppTest fixture.
 */
#include "support/app_fixture.h"

#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

namespace da::testing {
namespace {

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, StartsWithTitleSizeMenuTableAndButtons)
{
    EXPECT_EQ(app->windowTitle(), QStringLiteral("محاسبه مقادیر آماری"));
    EXPECT_EQ(app->size(), QSize(800, 600));

    // The eight commands stand on the bar in their order, after the drop-down menu of the commands beyond them.
    const QStringList expected_menu = {QStringLiteral("پروژه"),
                                       QStringLiteral("افزودن خانه‌ها"),
                                       QStringLiteral("انتخاب تحلیل‌های آماری"),
                                       QStringLiteral("شخصی‌سازی نمودارها"),
                                       QStringLiteral("نمایش نمودارها"),
                                       QStringLiteral("ذخیره نتایج به CSV"),
                                       QStringLiteral("ذخیره داده‌ها"),
                                       QStringLiteral("بارگذاری داده‌ها"),
                                       QStringLiteral("خروجی Word")};
    QStringList menu;
    const QList<QAction*> items = app->menuBar()->actions();
    // The bar's texts are gathered in order, the project drop-down first.
    for (QAction* action : items)
        menu << action->text();
    EXPECT_EQ(menu, expected_menu);
    // From index 1 on, every item must be a plain command with no submenu.
    for (qsizetype i = 1; i < items.size(); ++i)
        EXPECT_EQ(items[i]->menu(), nullptr) << "the eight items run their commands directly";
    ASSERT_NE(items.front()->menu(), nullptr);
    EXPECT_EQ(items.front()->menu(), app->project_menu());
    QStringList project;
    for (QAction* action : app->project_menu()->actions())
        project << action->text();
    // The project drop-down holds a single item, open_data_set_window.
    EXPECT_EQ(project, QStringList{QStringLiteral("آمار توصیفی چند متغیر")});
    EXPECT_EQ(app->project_menu()->actions().front()->objectName(), QStringLiteral("open_data_set_window"));

    QTreeWidget* tree = app->result_tree();
    ASSERT_EQ(tree->columnCount(), 4);
    const QStringList headings = {QStringLiteral("نام1"), QStringLiteral("مقدار1"), QStringLiteral("نام2"),
                                  QStringLiteral("مقدار2")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(tree->headerItem()->text(c), headings[c]);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(tree->rootIsDecorated());

    EXPECT_EQ(app->calculate_button()->text(), QStringLiteral("محاسبه تحلیل‌های آماری"));
    EXPECT_EQ(app->plot_button()->text(), QStringLiteral("نمایش نمودارها"));
    // Compared by left edge: the calculate button must start left of the plot button.
    EXPECT_LT(app->calculate_button()->geometry().left(), app->plot_button()->geometry().left());

    EXPECT_EQ(app->entries().count(), 10);
}

TEST_F(MainWindowTest, RegionsStackAndTheValueAreaAndTableShareTheHeight)
{
    QCoreApplication::processEvents();
    const auto frame_top = app->frame()->mapTo(app, QPoint(0, 0)).y();
    const auto tree_top = app->result_tree()->mapTo(app, QPoint(0, 0)).y();
    const auto button_top = app->calculate_button()->mapTo(app, QPoint(0, 0)).y();
    EXPECT_LT(frame_top, tree_top);
    EXPECT_LT(tree_top, button_top);

    QTreeWidget* tree = app->result_tree();
    // Five rows are the header's height plus five times the font height plus 8 pixels. With a
    // 25-pixel header and a 16-pixel font, that is 25 + 5 × 24 = 145.
    const int five_rows = tree->header()->sizeHint().height() + 5 * (tree->fontMetrics().height() + 8);
    const int frame_height = app->frame()->height();
    const int tree_height = tree->height();
    const int button_height = app->calculate_button()->height();
    const int tree_width = tree->width();
    EXPECT_GE(tree_height, five_rows);
    // Adding 200 pixels of height and width: the height is shared between the grid and the table
    // only, so their sum grows by 200 while the buttons keep their height, and the table takes all
    // 200 of the width.
    app->resize(1000, 800);
    QCoreApplication::processEvents();
    EXPECT_GT(app->frame()->height(), frame_height);
    EXPECT_GT(tree->height(), tree_height) << "the table grows when there is room";
    EXPECT_EQ(app->frame()->height() + tree->height(), frame_height + tree_height + 200);
    EXPECT_EQ(app->calculate_button()->height(), button_height);
    EXPECT_EQ(tree->width(), tree_width + 200);

    app->resize(1000, 300);
    QCoreApplication::processEvents();
    // Even at a height of 300, the table must still fit five rows.
    EXPECT_GE(tree->height(), five_rows) << "five rows stay visible in a low window";
}

TEST_F(MainWindowTest, ANarrowWindowScrollsTheValueAreaSideways)
{
    QScrollBar* bar = app->frame()->horizontalScrollBar();
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible()) << "the grid fits the window of 800 pixels";
    // At a width of 300 the grid no longer fits, so the horizontal scroll bar must appear with
    // some room to move.
    app->resize(300, 600);
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 0);
    // The fifth entry of the first row can be brought into view and edited.
    const QRect box = app->frame()->box_rect_of(4);
    EXPECT_TRUE(app->frame()->viewport()->rect().contains(box)) << "the box is scrolled into view";
    // A bar value above 0 shows that the grid has scrolled sideways.
    EXPECT_GT(bar->value(), 0);
}

TEST_F(MainWindowTest, ResultScrollBarAndTableMoveTogether)
{
    // Forty rows overflow the table, so its own scroll bar gets a range.
    for (int i = 0; i < 40; ++i)
        app->result_tree()->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i), "x", "y", "z"}));
    QCoreApplication::processEvents();
    QScrollBar* bar = app->result_scroll_bar();
    QScrollBar* inner = app->result_tree()->verticalScrollBar();
    ASSERT_GT(inner->maximum(), 0);
    EXPECT_EQ(bar->maximum(), inner->maximum());
    // Moving the outer bar moves the table's bar, and scrolling the table to its last item moves
    // the outer bar back in step.
    bar->setValue(5);
    EXPECT_EQ(inner->value(), 5);
    app->result_tree()->scrollToItem(app->result_tree()->topLevelItem(39));
    EXPECT_EQ(bar->value(), inner->value());
    EXPECT_GT(bar->value(), 5);
}

TEST_F(MainWindowTest, UnhandledFailureInACommandGoesToTheConsoleAndTheLoopGoesOn)
{
    // run catches the exception and writes exactly one console line that contains its message.
    app->run([] { throw std::runtime_error("boom"); });
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().front().contains(QStringLiteral("boom")));
    bool ran = false;
    // A later command still runs, so the failure did not stop the event loop.
    app->run([&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace da::testing
