// The several-variables window driven through its widgets: data in from a file, the column window, a drop and the
// clipboard; variables, grouping and measures; the table and its outputs; the values sent to the main grid.

#include "data_set_window_support.h"
#include "support/app_fixture.h"
#include "support/docx_reader.h"
#include "support/run_client.h"

#include "values/ui/entry_model.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

namespace da::testing {
namespace {

// Adds readers of the variable list, the table cells, the last message and the main grid to the
// shared fixture.
class DataSetWindowTest : public DataSetWindowFixture
{
protected:
    QStringList list_texts(QListWidget* list) const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Gives the display text of one table cell, which is how numbers appear rounded to two
    // decimals.
    QString cell(int row, int column) const
    {
        const QAbstractItemModel* model = part<QTableView>("data_set_table")->model();
        return model->data(model->index(row, column)).toString();
    }
    QString last_message() const
    {
        // Returns the text of the newest message, or an empty string when none was shown.
        const auto messages = prompts.messages();
        return messages.empty() ? QString() : messages.back().text;
    }
    // Copies the grid's entry texts. The tests compare this copy with ten empty texts to show the
    // grid was left alone.
    QStringList grid_texts() const { return QStringList(app->entries().texts().begin(), app->entries().texts().end()); }
};

TEST_F(DataSetWindowTest, OpensFromTheMenuRightToLeftAndFollowsTheSecondaryWindowRule)
{
    // Its item is in the drop-down menu first on the bar.
    auto* item = find_named<QAction>(app->project_menu(), QStringLiteral("open_data_set_window"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), u"آمار توصیفی چند متغیر"_qs);
    // The item sits directly in the project menu, not in a submenu.
    EXPECT_TRUE(app->project_menu()->actions().contains(item));
    choose(QStringLiteral("open_data_set_window"));
    ASSERT_TRUE(window_exists(app->data_set_window()));
    SecondaryWindow* first = window();
    EXPECT_EQ(first->windowTitle(), u"آمار توصیفی چند متغیر"_qs);
    EXPECT_EQ(first->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(InputGrab::instance().holder(), first);
    // The measures are the analysis window's, ticked as it has them.
    const AnalysisOptions& options = app->analysis_options();
    // Each analysis option pairs a measure's name with its ticked state. The window must have a
    // check box of that name ticked the same way.
    for (const auto& option : options) {
        auto* box = find_named<QCheckBox>(first, option.first);
        ASSERT_NE(box, nullptr) << option.first.toStdString();
        EXPECT_EQ(box->isChecked(), option.second);
    }
    // Choosing the item again reuses the open window instead of making a second one.
    choose(QStringLiteral("open_data_set_window"));
    EXPECT_EQ(window(), first) << "the open window gets the focus";
    QTest::keyClick(first, Qt::Key_Escape);
    flush_deletions();
    EXPECT_FALSE(window_exists(app->data_set_window()));
}

TEST_F(DataSetWindowTest, ClassWorkbookByGroupFillsTheTableAndLeavesTheGridAlone)
{
    open_class_workbook();
    // The file and sheet names are wrapped in Unicode first-strong isolate marks so that they keep
    // their own direction inside the right-to-left text.
    EXPECT_EQ(part<QLabel>("data_set_source")->text(),
              u"منبع: \u2068class.xlsx\u2069، برگه: \u2068کلاس\u2069، 40 سطر"_qs);
    EXPECT_FALSE(part<QComboBox>("data_set_sheet")->isVisible()) << "one sheet";
    auto* variables = part<QListWidget>("data_set_variables");
    // Only قد and وزن are offered as variables, while the group box lists every column after "no
    // grouping".
    EXPECT_EQ(list_texts(variables), (QStringList{u"قد"_qs, u"وزن"_qs}));
    for (int i = 0; i < variables->count(); ++i)
        EXPECT_EQ(variables->item(i)->checkState(), Qt::Unchecked);
    auto* group = part<QComboBox>("data_set_group");
    QStringList groups;
    for (int i = 0; i < group->count(); ++i)
        groups << group->itemText(i);
    EXPECT_EQ(groups, (QStringList{u"بدون گروه‌بندی"_qs, u"نام"_qs, u"جنسیت"_qs, u"قد"_qs, u"وزن"_qs}));

    part<QPushButton>("compute_data_set")->click();
    // Computing with nothing ticked is refused with an error titled خطا.
    EXPECT_EQ(prompts.messages().back().title, QStringLiteral("خطا"));
    EXPECT_EQ(last_message(), u"هیچ متغیری انتخاب نشده است."_qs);

    tick(u"قد"_qs);
    tick(u"وزن"_qs);
    // Index 2 is جنسیت, after "no grouping" and نام.
    group->setCurrentIndex(2);
    find_named<QCheckBox>(window(), u"تعداد"_qs)->setChecked(true);
    part<QPushButton>("compute_data_set")->click();
    EXPECT_EQ(heading(), (QStringList{u"شاخص"_qs, u"گروه"_qs, u"قد"_qs, u"وزن"_qs}));
    // pandas' figures (make_data_set_fixture.py), to the table's two decimals.
    EXPECT_EQ((QStringList{cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3)}),
              (QStringList{u"میانگین"_qs, u"پسر"_qs, "170.61", "65.65"}));
    EXPECT_EQ((QStringList{cell(3, 0), cell(3, 1), cell(3, 2), cell(3, 3)}),
              (QStringList{u"تعداد"_qs, u"دختر"_qs, "18", "19"}));
    EXPECT_EQ(part<QLabel>("data_set_note")->text(), u"قد: 1 خانهٔ غیرعددی\n2 سطر بدون گروه کنار گذاشته شد."_qs);
    // Computing fills only the table. The grid and the results list stay empty.
    EXPECT_EQ(grid_texts(), QStringList(10, QString())) << "only sending changes the grid";
    EXPECT_TRUE(app->results().empty());

    // The girls' heights go to the grid, in sheet order, as one undoable step.
    auto* table = part<QTableView>("data_set_table");
    auto* send = part<QPushButton>("send_data_set_values");
    EXPECT_FALSE(send->isEnabled());
    // The cell in the girls' row of the قد column enables sending, which passes that group's
    // heights to the grid in sheet order.
    table->setCurrentIndex(table->model()->index(1, 2));
    ASSERT_TRUE(send->isEnabled());
    send->click();
    EXPECT_EQ(last_message(), u"18 مقدار وارد شد."_qs);
    EXPECT_EQ(app->entries().count(), 18);
    EXPECT_EQ(app->entries().text(0), QStringLiteral("157.1"));
    // A single undo removes all 18 entries at once.
    find_named<QAction>(app.data(), QStringLiteral("undo_grid_change"))->trigger();
    EXPECT_EQ(grid_texts(), QStringList(10, QString()));
}

TEST_F(DataSetWindowTest, AllAndNoneAboveTheListTickEveryVariableOrNone)
{
    open_class_workbook();
    auto* all = part<QPushButton>("tick_all_variables");
    auto* none = part<QPushButton>("tick_no_variables");
    auto* variables = part<QListWidget>("data_set_variables");
    EXPECT_EQ(all->text(), u"همه"_qs);
    EXPECT_EQ(none->text(), u"هیچ‌کدام"_qs);
    // The bottom edge of the All button must be no lower than the top of the list. The extra 1
    // allows the two to touch.
    EXPECT_LT(all->mapTo(window(), QPoint(0, all->height())).y(), variables->mapTo(window(), QPoint()).y() + 1);

    all->click();
    for (int i = 0; i < variables->count(); ++i)
        EXPECT_EQ(variables->item(i)->checkState(), Qt::Checked);
    part<QPushButton>("compute_data_set")->click();
    // With no grouping the heading has no group column.
    EXPECT_EQ(heading(), (QStringList{u"شاخص"_qs, u"قد"_qs, u"وزن"_qs}));

    none->click();
    for (int i = 0; i < variables->count(); ++i)
        EXPECT_EQ(variables->item(i)->checkState(), Qt::Unchecked);
    part<QPushButton>("compute_data_set")->click();
    EXPECT_EQ(last_message(), u"هیچ متغیری انتخاب نشده است."_qs);
}

TEST_F(DataSetWindowTest, TheTableGoesToTheClipboardAFileAndAReport)
{
    open_class_workbook();
    tick(u"قد"_qs);
    part<QPushButton>("compute_data_set")->click();
    part<QPushButton>("copy_data_set_table")->click();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    // The HTML copy marks the table right-to-left, and the plain text uses tab-separated columns.
    EXPECT_TRUE(copied->html().contains(QStringLiteral("dir=\"rtl\"")));
    EXPECT_TRUE(copied->text().startsWith(u"شاخص\tقد\n"_qs)) << copied->text().toStdString();

    prompts.answer(out("table.csv"));
    part<QPushButton>("save_data_set_results")->click();
    EXPECT_EQ(last_message(), u"نتایج با موفقیت در فایل CSV ذخیره شد."_qs);
    QFile csv(out("table.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The CSV uses CRLF line ends and two decimals, with one measure row as the measures are
    // ticked.
    EXPECT_EQ(QString::fromUtf8(csv.readAll()), u"شاخص,قد\r\nمیانگین,162.70\r\n"_qs);

    prompts.answer(out("table.docx"));
    part<QPushButton>("save_data_set_report")->click();
    EXPECT_EQ(last_message(), u"فایل Word با موفقیت ذخیره شد."_qs);
    const std::vector<DocxBlock> blocks = read_docx_blocks(out("table.docx"));
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].style, QStringLiteral("Heading 1"));
    EXPECT_EQ(blocks[0].text, u"آمار توصیفی"_qs);
    // The report's second block repeats the source label.
    EXPECT_EQ(blocks[1].text, part<QLabel>("data_set_source")->text());
}

TEST_F(DataSetWindowTest, APastedRangeADropAndTheColumnWindowBringData)
{
    choose(QStringLiteral("open_data_set_window"));
    // As a spreadsheet copies a range: one column of numbers under a header is ticked at once.
    QApplication::clipboard()->setText(u"وزن\r\n60\r\n۶۵٫۵\r\n70\r\n"_qs);
    part<QPushButton>("paste_data_set")->click();
    EXPECT_EQ(part<QLabel>("data_set_source")->text(), u"منبع: جدول چسبانده‌شده، 3 سطر"_qs);
    auto* variables = part<QListWidget>("data_set_variables");
    ASSERT_EQ(variables->count(), 1);
    EXPECT_EQ(variables->item(0)->checkState(), Qt::Checked);
    part<QPushButton>("compute_data_set")->click();
    EXPECT_EQ(cell(0, 1), QStringLiteral("65.17"));

    // Texts only: nothing is replaced.
    QApplication::clipboard()->setText(QStringLiteral("a\tb\r\nx\ty\r\n"));
    // Text without numbers is refused, and the earlier table stays as it was.
    part<QPushButton>("paste_data_set")->click();
    EXPECT_EQ(last_message(),
              u"خطا در بارگذاری داده‌ها: هیچ عددی در برگه نیست."_qs);
    EXPECT_EQ(cell(0, 1), QStringLiteral("65.17"));

    // A file dropped on the window.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(class_workbook)});
    // The drag-enter event must be accepted before the drop. Both events are sent straight to the
    // window.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(list_texts(variables), (QStringList{u"قد"_qs, u"وزن"_qs}));
    find_named<QPushButton>(window(), QStringLiteral("open_data_set_file")); // still the same window
    QTest::keyClick(window(), Qt::Key_Escape);
    flush_deletions();

    // The column window offers the whole workbook: its sheets are chosen in the several-variables window.
    prompts.answer(QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/two_sheets.ods"));
    choose(QStringLiteral("load_data"));
    ASSERT_TRUE(window_exists(app->column_choice_window()));
    find_named<QPushButton>(app->column_choice_window().data(), QStringLiteral("open_pending_file_as_data_set"))
        ->click();
    flush_deletions();
    EXPECT_FALSE(window_exists(app->column_choice_window()));
    ASSERT_TRUE(window_exists(app->data_set_window()));
    auto* sheet = part<QComboBox>("data_set_sheet");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->count(), 2);
    EXPECT_EQ(list_texts(part<QListWidget>("data_set_variables")), (QStringList{u"وزن"_qs, u"آمیخته"_qs}));
    // Switching sheets reloads the variable list from the second sheet. The main grid stays empty
    // throughout.
    sheet->setCurrentIndex(1);
    EXPECT_EQ(list_texts(part<QListWidget>("data_set_variables")), (QStringList{u"ستون A"_qs}));
    EXPECT_EQ(grid_texts(), QStringList(10, QString()));
}

} // namespace
} // namespace da::testing
