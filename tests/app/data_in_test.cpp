/*
 * Exercises the data entry grid: pasting by key and through paste_pieces, copying, clearing, undo
 * and redo, resizing through add_entries, and loading JSON and spreadsheet files. It also covers
 * the column choice window for workbooks that do not go straight in. Entries are reached by
 * position through app->entries(), and open_entry puts a real QLineEdit editor on one so key
 * clicks take the same path a user's would. A load queues the file dialog's answer in prompts
 * before choosing load_data, then reads the outcome from the last message box. Spreadsheet
 * fixtures are read from the source tree.
 */
#include "support/app_fixture.h"

#include "values/atomic_file.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace da::testing {
namespace {

QString fixture(const char* name)
{
    // DA_SOURCE_DIR is joined as a string literal, so the fixtures come from the source tree, not
    // the build tree.
    return QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/") + QString::fromUtf8(name);
}

class DataInTest : public AppTest
{
protected:
    QStringList texts() const { return QStringList(app->entries().texts().begin(), app->entries().texts().end()); }
    QLineEdit* open_entry(qsizetype position)
    {
        // The entry is made current before edit so the editor opens on it. active_editor can be
        // null, which callers check before typing.
        QModelIndex index = app->entries().index_of(position);
        app->frame()->setCurrentIndex(index);
        app->frame()->edit(index);
        return app->frame()->active_editor();
    }
    void grid_command(const char* name)
    {
        // Grid commands are QActions found by object name under the app. A missing one fails the
        // assertion with its name instead of being triggered through a null pointer.
        QAction* action = find_named<QAction>(app.data(), QString::fromUtf8(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    void load(const QString& path)
    {
        // The answer is queued before choose so the file dialog that load_data opens returns this
        // path.
        prompts.answer(path);
        choose(QStringLiteral("load_data"));
    }
    QString last_message() const
    {
        const auto messages = prompts.messages();
        // Returns an empty string when no message box was shown.
        return messages.empty() ? QString() : messages.back().text;
    }
};

TEST_F(DataInTest, PasteKeysFillEntriesFromTheFocusedOneAndGrowTheGrid)
{
    // Both paste shortcuts split the clipboard on tabs and line breaks and fill entries from the
    // focused one onward. The Arabic decimal separator in "3٫5" becomes a point. Five pieces
    // starting at entry 1 of four grow the grid to six entries.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::CTRL, Qt::Key_V), QKeyCombination(Qt::SHIFT, Qt::Key_Insert)}) {
        // Recreating four entries resets the grid for each shortcut.
        app->create_entries(4);
        QApplication::clipboard()->setText(QStringLiteral("1\t2\r\n3٫5\t4\r\n5"));
        QLineEdit* editor = open_entry(1);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, key.key(), key.keyboardModifiers());
        EXPECT_EQ(texts(), (QStringList{"", "1", "2", "3.5", "4", "5"}));
    }
}

TEST_F(DataInTest, ASinglePiecePastesAsALineEditWould)
{
    // A single piece is left to QLineEdit, which inserts it at the cursor: "3" followed by "12"
    // gives "312", and the grid keeps its 10 entries.
    QApplication::clipboard()->setText(QStringLiteral("12"));
    QLineEdit* editor = open_entry(0);
    editor->setText(QStringLiteral("3"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("312"));
    EXPECT_EQ(app->entries().count(), 10);
}

TEST_F(DataInTest, PastePastTheLargestGridIsRefusedAndChangesNothing)
{
    QApplication::clipboard()->setText(QStringLiteral("1\n2"));
    // Two pieces starting at max_entry_count - 1 would need one entry past the limit. The paste is
    // refused whole, and the count stays at the default 10.
    app->paste_pieces(DataAnalyzerApp::max_entry_count - 1, {QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(last_message(),
              QStringLiteral("تعداد خانه‌ها نمی‌تواند بیشتر از 10000000 باشد."));
    EXPECT_EQ(app->entries().count(), 10);
}

TEST_F(DataInTest, CopyAllPutsNonBlankTextsOnePerLine)
{
    // Blank and whitespace-only entries are dropped, but "x" is kept. Of the five texts, three
    // remain, joined by \n with no trailing newline.
    set_entry_texts({"1", "", "x", " ", "2.5"});
    grid_command("copy_all_values");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\nx\n2.5"));
}

TEST_F(DataInTest, ClearAllAndPasteUndoAndRedoAsOneStepEach)
{
    set_entry_texts({"1", "2"});
    // The clear and the paste are one undo step each. The paste at position 8 with three pieces
    // grows 10 entries to 11.
    grid_command("clear_all_cells");
    EXPECT_EQ(texts(), QStringList(10, QString()));
    app->paste_pieces(8, {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
    EXPECT_EQ(app->entries().count(), 11);

    auto* undo = find_named<QAction>(app.data(), QStringLiteral("undo_grid_change"));
    auto* redo = find_named<QAction>(app.data(), QStringLiteral("redo_grid_change"));
    ASSERT_TRUE(undo && redo);
    EXPECT_TRUE(undo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    // The first undo reverts the paste and the second reverts the clear. The two redos replay them
    // in the same order.
    undo->trigger();
    EXPECT_EQ(texts(), QStringList(10, QString()));
    undo->trigger();
    EXPECT_EQ(texts().mid(0, 2), (QStringList{"1", "2"}));
    redo->trigger();
    EXPECT_EQ(texts(), QStringList(10, QString()));
    redo->trigger();
    EXPECT_EQ(app->entries().count(), 11);
    EXPECT_EQ(app->entries().text(10), QStringLiteral("9"));
}

TEST_F(DataInTest, TypingInAnEntryKeepsItsOwnUndo)
{
    QLineEdit* editor = open_entry(0);
    QTest::keyClicks(editor, QStringLiteral("42"));
    // Ctrl+Z inside an open editor undoes that QLineEdit's own typing, not a grid step, so the
    // grid keeps its 10 entries.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QString());
    EXPECT_EQ(app->entries().count(), 10);
}

TEST_F(DataInTest, AddCellsKeepsTextsAndAsksBeforeDroppingTypedValues)
{
    set_entry_texts({"1", "2", "3", "4"});
    // Growing to 12 keeps the four texts already typed.
    prompts.answer(QStringLiteral("12"));
    choose(QStringLiteral("add_entries"));
    EXPECT_EQ(app->entries().count(), 12);
    EXPECT_EQ(texts().mid(0, 4), (QStringList{"1", "2", "3", "4"}));

    // Shrinking to 2 would drop the typed values in entries 2 and 3. A yes/no question therefore
    // follows the count prompt: "no" leaves 12 entries and "yes" leaves two.
    for (const bool yes : {false, true}) {
        prompts.clear();
        prompts.answer(QStringLiteral("2"));
        prompts.answer_yes_no(yes);
        choose(QStringLiteral("add_entries"));
        ASSERT_EQ(prompts.calls().size(), 2u);
        // calls()[0] is the count prompt and calls()[1] is the question.
        const PromptCall& question = prompts.calls()[1];
        EXPECT_EQ(question.kind, PromptCall::Kind::YesNo);
        EXPECT_EQ(question.title, QStringLiteral("هشدار"));
        EXPECT_EQ(
            question.text,
            QStringLiteral(
                "با این تعداد، مقدار 2 خانه پاک می‌شود. ادامه می‌دهید؟"));
        EXPECT_EQ(app->entries().count(), yes ? 2 : 12);
    }
    EXPECT_EQ(texts(), (QStringList{"1", "2"}));
}

TEST_F(DataInTest, LoadingMoreItemsThanEntriesGrowsTheGrid)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("values.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Builds the array [0,...,24] by hand. Its 25 items exceed the 10 default entries, so the grid
    // grows to 25 and the last entry reads "24".
    QByteArray json = "[";
    for (int i = 0; i < 25; ++i)
        json += (i ? "," : "") + QByteArray::number(i);
    file.write(json + "]");
    file.close();
    load(path);
    EXPECT_EQ(last_message(), QStringLiteral("داده‌ها با موفقیت بارگذاری شدند."));
    EXPECT_EQ(app->entries().count(), 25);
    EXPECT_EQ(app->entries().text(24), QStringLiteral("24"));
}

TEST_F(DataInTest, UnreadEntriesGetAnAmberBorderAndTheStatusLineCountsThem)
{
    // "1" and "2" are read, "x" and "y" are not, and the blank entry counts as neither. The status
    // line reports 2 and 2, and only entries 1 and 4 get the #FFB000 border.
    set_entry_texts({"1", "x", "", "2", "y"});
    app->calculate();
    EXPECT_EQ(app->read_status()->text(), QStringLiteral("2 مقدار خوانده شد؛ 2 خانه خوانده نشد."));
    EXPECT_EQ(app->entries().border(1)->color, QStringLiteral("#FFB000"));
    EXPECT_EQ(app->entries().border(4)->color, QStringLiteral("#FFB000"));
    EXPECT_FALSE(app->entries().border(2).has_value());
    // After both unread entries are fixed, the next calculate clears the status line and the
    // border.
    app->entries().set_text(1, QStringLiteral("3"));
    app->entries().set_text(4, QString());
    app->calculate();
    EXPECT_EQ(app->read_status()->text(), QString());
    EXPECT_NE(app->entries().border(1).value_or(EntryBorder{}).color, QStringLiteral("#FFB000"));
}

TEST_F(DataInTest, LoadDialogOffersEveryDataFileFirstThenEachKind)
{
    // Cancelling the dialog still leaves its filter list recorded. The first filter joins every
    // data pattern, and the Spreadsheets filter is the same list without *.json.
    prompts.answer(std::nullopt);
    choose(QStringLiteral("load_data"));
    const auto& filters = prompts.calls().at(0).filters;
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].name, QStringLiteral("Data files"));
    EXPECT_EQ(filters[0].pattern, QStringLiteral("*.json *.xlsx *.ods *.csv *.tsv *.txt"));
    EXPECT_EQ(filters[1].name, QStringLiteral("JSON files"));
    EXPECT_EQ(filters[2].name, QStringLiteral("Spreadsheets"));
    EXPECT_EQ(filters[2].pattern, QStringLiteral("*.xlsx *.ods *.csv *.tsv *.txt"));
    EXPECT_EQ(filters[3].name, QStringLiteral("All files"));
}

TEST_F(DataInTest, OneColumnWorkbookGoesStraightInAsOneUndoStep)
{
    set_entry_texts({"5"});
    // The four workbook values arrive as texts such as "2.0" and "1e-05" and replace the grid as
    // one step. A single undo brings back the ten entries with "5" first.
    load(fixture("one_column.xlsx"));
    EXPECT_EQ(prompts.messages().back().title, QStringLiteral("موفق"));
    EXPECT_EQ(last_message(), QStringLiteral("4 مقدار وارد شد."));
    EXPECT_EQ(texts(), (QStringList{"1.5", "2.0", "1e-05", "3.5"}));
    grid_command("undo_grid_change");
    EXPECT_EQ(app->entries().count(), 10);
    EXPECT_EQ(app->entries().text(0), QStringLiteral("5"));

    load(fixture("one_column.csv"));
    // A blank line and "x": blank cells are counted apart.
    EXPECT_EQ(last_message(), QStringLiteral("3 مقدار وارد شد؛ 1 خانهٔ غیرعددی و 1 خانهٔ خالی کنار گذاشته شد."));
}

TEST_F(DataInTest, TwoSheetWorkbookOpensTheColumnWindowOnTheFirstNumericColumn)
{
    // The first sheet preselects its first numeric column, B, with its header in the item text.
    // Switching to the second sheet moves the choice to that sheet's column A. Importing closes
    // the window and loads its three values.
    load(fixture("two_sheets.ods"));
    ASSERT_TRUE(window_exists(app->column_choice_window()));
    SecondaryWindow* window = app->column_choice_window().data();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("انتخاب ستون"));
    auto* sheet = find_named<QComboBox>(window, QStringLiteral("sheet_choice"));
    auto* column = find_named<QComboBox>(window, QStringLiteral("column_choice"));
    auto* preview = find_named<QListWidget>(window, QStringLiteral("column_preview"));
    ASSERT_TRUE(sheet && column && preview);
    EXPECT_EQ(sheet->count(), 2);
    EXPECT_EQ(column->currentText(), QStringLiteral("B: وزن"));
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("10.0"));
    sheet->setCurrentIndex(1);
    EXPECT_EQ(column->currentText(), QStringLiteral("A"));
    find_named<QPushButton>(window, QStringLiteral("import_chosen_column"))->click();
    flush_deletions();
    EXPECT_FALSE(window_exists(app->column_choice_window()));
    EXPECT_EQ(texts(), (QStringList{"7.0", "8.0", "9.0"}));
    EXPECT_EQ(last_message(), QStringLiteral("3 مقدار وارد شد."));
}

TEST_F(DataInTest, TheColumnWindowShowsInlineStringHeadersAndTexts)
{
    // pandas writes its texts as inline strings: the header names the column and the preview shows the names.
    load(fixture("pandas.xlsx"));
    // Column items show the letter and the header together, and the preview shows text cells as
    // they are.
    ASSERT_TRUE(window_exists(app->column_choice_window()));
    SecondaryWindow* window = app->column_choice_window().data();
    auto* column = find_named<QComboBox>(window, QStringLiteral("column_choice"));
    auto* preview = find_named<QListWidget>(window, QStringLiteral("column_preview"));
    ASSERT_TRUE(column && preview);
    EXPECT_EQ(column->itemText(0), QStringLiteral("A: نمره"));
    EXPECT_EQ(column->itemText(1), QStringLiteral("B: نام"));
    column->setCurrentIndex(1);
    ASSERT_GE(preview->count(), 1);
    EXPECT_EQ(preview->item(0)->text(), QStringLiteral("علی"));
    // The window is closed without importing, and flush_deletions removes it before the fixture
    // tears down.
    find_named<QPushButton>(window, QStringLiteral("close_column_choice_window"))->click();
    flush_deletions();
}

TEST_F(DataInTest, ACodePage1256TextSaysSoUnderTheSuccessMessage)
{
    // A file that is not valid UTF-8 is read as Windows-1256, and a note about this follows the
    // success text on a second line. One non-numeric cell is skipped, which leaves 1, 2 and 4.
    load(fixture("invalid_utf8.csv"));
    EXPECT_EQ(last_message(), QStringLiteral("3 مقدار وارد شد؛ 1 خانهٔ غیرعددی کنار گذاشته شد.") + u'\n' +
                                  QStringLiteral("متن فایل با کدگذاری Windows-1256 خوانده شد."));
    EXPECT_EQ(texts().mid(0, 3), (QStringList{"1", "2", "4"}));
}

#ifndef Q_OS_WIN
// Reading a named pipe blocks until a writer appears, and /dev/zero never ends. A load must refuse
// them by file kind before reading, and the grid keeps its texts. The pipe with no extension
// covers a path outside the spreadsheet extensions.
TEST_F(DataInTest, SpecialFilesAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
    // mkfifo creates each pipe readable and writable only by the owner.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString json_pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(json_pipe).constData(), 0600), 0);
    const std::pair<QString, QString> cases[] = {{pipe, not_a_regular_file_text()},
                                                 {json_pipe, not_a_regular_file_text()},
                                                 {QStringLiteral("/dev/zero"), not_a_regular_file_text()},
                                                 {dir.path(), directory_path_text()}};
    set_entry_texts({"1", "2"});
    for (const auto& [path, description] : cases) {
        SCOPED_TRACE(path.toStdString());
        load(path);
        EXPECT_EQ(last_message(), QStringLiteral("خطا در بارگذاری داده‌ها: ") + description);
        EXPECT_EQ(texts().mid(0, 2), (QStringList{"1", "2"}));
    }
}
#endif

TEST_F(DataInTest, BadSpreadsheetsShowTheLoadErrorAndLeaveTheGrid)
{
    // Each broken fixture has its own description after the shared load-error prefix.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"truncated.xlsx", QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.")},
        {"compound_file.xlsx", QStringLiteral("فایل با گذرواژه محافظت شده یا در قالب قدیمی xls است.")},
        {"not_a_spreadsheet.xlsx", QStringLiteral("این فایل صفحه‌گسترده نیست.")},
        {"empty.xlsx", QStringLiteral("برگه خالی است.")},
        {"text_only.xlsx", QStringLiteral("هیچ عددی در برگه نیست.")},
        {"zip_bomb.xlsx",
         QStringLiteral(
             "محتوای فایل پس از باز شدن از 1024 مگابایت بیشتر می‌شود.")},
        {"bom_invalid_utf8.csv", QStringLiteral("متن فایل در سطر 3 با کدگذاری UTF-8 خوانا نیست.")},
    };
    set_entry_texts({"1", "2"});
    // Every case must show an Error box and leave both the entry count and the first two texts
    // unchanged.
    for (const auto& [name, description] : cases) {
        SCOPED_TRACE(name);
        load(fixture(name));
        EXPECT_EQ(prompts.messages().back().message_kind, MessageKind::Error);
        EXPECT_EQ(last_message(), QStringLiteral("خطا در بارگذاری داده‌ها: ") + description);
        EXPECT_EQ(app->entries().count(), 10);
        EXPECT_EQ(texts().mid(0, 2), (QStringList{"1", "2"}));
    }
}

} // namespace
} // namespace da::testing
