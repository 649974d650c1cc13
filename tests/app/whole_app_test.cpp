// The typical road through the application, worked as a user would: clicks and keystrokes on the real widgets;
// only the system's file dialogs are answered through the prompts seam.

#include "support/app_fixture.h"
#include "support/docx_reader.h"

#include "reports/temp_files.h"
#include "values/ui/entry_grid_view.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace da::testing {
namespace {

class WholeAppTest : public OutputAppTest
{
protected:
    void SetUp() override
    {
        OutputAppTest::SetUp();
        app->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app));
    }

    // Clicks the menu item of a command where it stands in the menu bar.
    void choose_menu_item(const QString& command)
    {
        QMenuBar* bar = app->menuBar();
        if (QAction* action = find_named<QAction>(bar, command))
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
    }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    static QPushButton* button(QWidget* window, const QString& name) { return find_named<QPushButton>(window, name); }
    static void tick(QWidget* window, const QStringList& names)
    {
        for (auto* box : window->findChildren<QCheckBox*>()) {
            if (names.contains(box->objectName()) != box->isChecked()) {
                // A click near the box's left edge hits the indicator as a user would.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            }
        }
    }
    // Types the values into the entries from the first one on, moving on with Tab.
    void type_values(const QStringList& values)
    {
        EntryGridView* grid = app->frame();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->box_rect_of(0).center());
        for (const QString& value : values) {
            QLineEdit* editor = grid->active_editor();
            ASSERT_NE(editor, nullptr);
            for (QChar ch : value)
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::keyClick(editor, Qt::Key_Tab);
        }
    }
    QStringList table_row(int row) const
    {
        auto* item = app->result_tree()->topLevelItem(row);
        return {item->text(0), item->text(1), item->text(2), item->text(3)};
    }
};

TEST_F(WholeAppTest, TypicalRoad)
{
    // Five values, one typed with Persian digits.
    type_values({"2", "4", QStringLiteral("۴"), "5", "10"});

    // Measures: the mean is ticked already; add the median and outlier detection.
    choose_menu_item(QStringLiteral("open_analysis_selection_window"));
    ASSERT_TRUE(window_exists(app->analysis_window()));
    tick(app->analysis_window(), {QStringLiteral("میانگین"), QStringLiteral("میانه"),
                                  QStringLiteral("شناسایی داده‌های پرت")});
    click(button(app->analysis_window(), QStringLiteral("confirm_and_calculate")));
    EXPECT_FALSE(window_exists(app->analysis_window()));
    ASSERT_EQ(app->result_tree()->topLevelItemCount(), 2);
    EXPECT_EQ(table_row(0), (QStringList{QStringLiteral("میانگین"), "5.00", QStringLiteral("میانه"), "4.00"}));
    EXPECT_EQ(table_row(1), (QStringList{QStringLiteral("داده‌های پرت"), "[]", "", ""}));

    // Two charts side by side, then the report from the chart window.
    click(app->plot_button());
    ASSERT_TRUE(window_exists(app->plot_selection_window()));
    tick(app->plot_selection_window(), {"Histogram", "Boxplot"});
    click(button(app->plot_selection_window(), QStringLiteral("show_selected_plots")));
    ASSERT_TRUE(window_exists(app->plot_window()));
    ASSERT_EQ(app->plot_canvases().size(), 2u);
    const QString report = out_dir.filePath("report.docx");
    prompts.answer(report);
    click(button(app->plot_window(), QStringLiteral("save_plots_to_word")));
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages().back().text, QStringLiteral("فایل Word با موفقیت ذخیره شد."));
    const auto blocks = read_docx_blocks(report);
    ASSERT_EQ(blocks.size(), 9u);
    EXPECT_EQ(blocks[0].style, QStringLiteral("Heading 1"));
    EXPECT_EQ(blocks[2].text, QStringLiteral("داده‌ها: \u2066[2.0, 4.0, 4.0, 5.0, 10.0]\u2069"));
    EXPECT_EQ(blocks[3].text, QStringLiteral("Histogram"));
    EXPECT_EQ(blocks[4].pictures, 1);
    EXPECT_EQ(blocks[6].text, QStringLiteral("Boxplot"));
    app->plot_window()->close();
    app->plot_selection_window()->close();
    flush_deletions();

    // The data file, written and loaded back.
    const QString data = out_dir.filePath("values.json");
    prompts.answer(data);
    choose_menu_item(QStringLiteral("save_data"));
    EXPECT_TRUE(QFile::exists(data));
    EntryGridView* grid = app->frame();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->box_rect_of(0).center());
    grid->active_editor()->selectAll();
    QTest::keyClick(grid->active_editor(), Qt::Key_Delete);
    EXPECT_EQ(app->get_data().values.size(), 4u);
    prompts.answer(data);
    choose_menu_item(QStringLiteral("load_data"));
    EXPECT_EQ(app->get_data().values, (std::vector<double>{2.0, 4.0, 4.0, 5.0, 10.0}));

    // The results as CSV.
    const QString csv = out_dir.filePath("results.csv");
    prompts.answer(csv);
    choose_menu_item(QStringLiteral("save_results_to_csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        file.readAll(),
        QStringLiteral("نام,مقدار\r\nمیانگین,5.00\r\nمیانه,4.00\r\nداده‌های پرت,[]\r\n")
            .toUtf8());

    const auto messages = prompts.messages();
    for (const auto& message : messages)
        EXPECT_EQ(message.message_kind, MessageKind::Information) << message.text.toStdString();
    EXPECT_EQ(messages.size(), 4u);
    EXPECT_EQ(prompts.pending_answers(), 0u);
    EXPECT_TRUE(QDir(temp_dir.path()).isEmpty()) << "no temporary file is left";
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join('\n').toStdString();

    // Closing the main window ends the program in order.
    app->close();
    flush_deletions();
    EXPECT_TRUE(app.isNull());
}

} // namespace
} // namespace da::testing
