/*
 * Drives the entry grid through the application fixture: the count prompt that rebuilds the grid,
 * the view's five-per-row layout and numbering, typing, tabbing and pasting through the view's
 * line editor, and how get_data turns entry texts into values with their source positions. Each
 * TEST_F works on the fixture's app and its scripted prompts. A test queues an answer with
 * prompts.answer before it triggers the menu action, so the prompt that the action opens reads
 * that answer. One plain TEST checks EntryModel's snapshot on its own, without the application.
 */
#include "support/app_fixture.h"

#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <vector>

namespace da::testing {
namespace {

using EntryGridTest = AppTest;

// This is the exact error text that every refused answer in BadAnswersShowOneErrorAndKeepTheGrid
// must produce; counts above the maximum get a different message, checked in the next test.
const QString count_error = QStringLiteral("لطفاً یک عدد صحیح وارد کنید.");

// Chooses the menu item "افزودن خانه‌ها" as a user would.
void choose_add_entries(DataAnalyzerApp& app)
{
    // Goes through the QAction found by its object name rather than a menu click, so the slot runs
    // at once and consumes the answer queued beforehand.
    find_named<QAction>(&app, QStringLiteral("add_entries"))->trigger();
}

TEST_F(EntryGridTest, CountAnswersThatBuildTwelveEntries)
{
    // Each answer must parse as twelve: surrounding spaces, a leading plus, Persian digits and an
    // underscore separator are all accepted. The grid is set to three entries first, so a count of
    // 12 must actually rebuild it.
    for (const QString& answer : {QStringLiteral("12"), QStringLiteral("  12 "), QStringLiteral("+12"),
                                  QStringLiteral("۱۲"), QStringLiteral("1_2")}) {
        app->create_entries(3);
        prompts.answer(answer);
        choose_add_entries(*app);
        EXPECT_EQ(app->entries().count(), 12) << answer.toStdString();
        // The last call is checked because prompts are not cleared between iterations and keep
        // accumulating.
        ASSERT_EQ(prompts.calls().back().kind, PromptCall::Kind::AskText);
        EXPECT_EQ(prompts.calls().back().title, QStringLiteral("تعداد خانه‌ها"));
        EXPECT_EQ(prompts.calls().back().text,
                  QStringLiteral("تعداد خانه‌های ورودی را وارد کنید:"));
    }
    // No message box appears across all five answers: accepted counts are silent.
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(EntryGridTest, BadAnswersShowOneErrorAndKeepTheGrid)
{
    // Decimals, exponent form, zero, a negative, empty text, letters and std::nullopt all get the
    // same single error, even the cancelled dialog.
    const std::optional<QString> answers[] = {
        QStringLiteral("12.0"), QStringLiteral("1e1"), QStringLiteral("0"), QStringLiteral("-3"),
        QStringLiteral(""),     QStringLiteral("abc"), std::nullopt};
    set_entry_texts({"1", "2", "3"});
    for (const auto& answer : answers) {
        // Cleared on each pass so that messages() holds only this answer's box.
        prompts.clear();
        prompts.answer(answer);
        choose_add_entries(*app);
        const auto messages = prompts.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].message_kind, MessageKind::Error);
        EXPECT_EQ(messages[0].title, QStringLiteral("خطا"));
        EXPECT_EQ(messages[0].text, count_error);
        // After each refusal the grid keeps its count of 10 and the third entry keeps its text.
        EXPECT_EQ(app->entries().count(), 10);
        EXPECT_EQ(app->entries().text(2), QStringLiteral("3"));
    }
}

TEST_F(EntryGridTest, CountsBeyondTheMaximumAreRefusedWithTheirOwnMessage)
{
    set_entry_texts({"7"});
    // Ten thousand nines lie far beyond any integer type, yet they must still be reported as too
    // large rather than as unreadable.
    const QString huge_digits = QString(10000, u'9');
    for (const QString& answer :
         {QString::number(DataAnalyzerApp::max_entry_count + 1), QStringLiteral("1000000000000"), huge_digits}) {
        prompts.clear();
        prompts.answer(answer);
        choose_add_entries(*app);
        const auto messages = prompts.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, QStringLiteral("خطا"));
        // The maximum is formatted into the message with arg, so the expected text follows the
        // constant.
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("تعداد خانه‌ها نمی‌تواند بیشتر از %1 باشد.")
                      .arg(DataAnalyzerApp::max_entry_count));
        EXPECT_EQ(app->entries().count(), 10);
        EXPECT_EQ(app->entries().text(0), QStringLiteral("7"));
    }
}

TEST_F(EntryGridTest, RebuildingKeepsTextsAndClearsHighlights)
{
    set_entry_texts({"1", "2"});
    // Entry 1 gets a red border so that the rebuild can be seen to drop it.
    app->entries().set_border(1, {QStringLiteral("red"), 2});
    prompts.answer(QStringLiteral("10"));
    choose_add_entries(*app);
    // The rebuild keeps texts by position but drops border highlights.
    EXPECT_EQ(app->entries().count(), 10);
    EXPECT_EQ(app->entries().text(0), QStringLiteral("1"));
    EXPECT_FALSE(app->entries().border(1).has_value());
}

// Work on the worker reads a snapshot: whatever changes the grid afterwards, the snapshot keeps the texts it had, and
// the grid shows the change.
TEST(EntrySnapshot, StaysAsTakenWhateverChangesTheGrid)
{
    // Each case holds a label for SCOPED_TRACE, the change applied after the snapshot is taken,
    // and the texts the model must show afterwards.
    struct Case
    {
        const char* change;
        std::function<void(EntryModel&)> apply;
        std::vector<QString> after;
    };
    // Covers each way the texts can change: a single edit, replace_texts padding to the current
    // count (one text gives "7", "", ""), swap_texts with the same and with a different length,
    // and reset to two blank entries.
    const std::vector<Case> cases = {
        {"typing", [](EntryModel& m) { m.set_text(1, QStringLiteral("9")); }, {"1", "9", "3"}},
        {"replace", [](EntryModel& m) { m.replace_texts({QStringLiteral("7")}); }, {"7", "", ""}},
        {"swap, same count",
         [](EntryModel& m) {
             std::vector<QString> texts{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
             m.swap_texts(texts);
         },
         {"4", "5", "6"}},
        {"swap, new count",
         [](EntryModel& m) {
             std::vector<QString> texts{QStringLiteral("8")};
             m.swap_texts(texts);
         },
         {"8"}},
        {"rebuild", [](EntryModel& m) { m.reset(2); }, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        EntryModel model;
        model.replace_texts({});
        std::vector<QString> start{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        // swap_texts installs exactly the three starting texts, whatever count the model had
        // before.
        model.swap_texts(start);
        // Taken before the change; EntryTexts is dereferenced below, so it is a handle to the
        // texts as they were at this moment.
        const EntryTexts snapshot = model.snapshot();
        c.apply(model);
        // The snapshot must still read 1, 2, 3 after every kind of change, including a swap that
        // gives the model a different vector.
        EXPECT_EQ(*snapshot, (std::vector<QString>{"1", "2", "3"}));
        EXPECT_EQ(model.texts(), c.after);
        // Once no snapshot shares them, changes go to the texts in place.
        const QString* before = model.texts().data();
        model.set_text(0, QStringLiteral("x"));
        EXPECT_EQ(model.texts().data(), before);
    }
}

TEST_F(EntryGridTest, PlacesFiveEntriesToARowWithNumberedLabels)
{
    // Seven entries at five per row give two rows: entries 0 to 4 in the first and entries 5 and 6
    // in the second.
    app->create_entries(7);
    // Lets the view handle pending layout events before any rectangles are read.
    QCoreApplication::processEvents();
    EntryGridView* view = app->frame();
    ASSERT_EQ(view->model()->rowCount(), 2);
    const QRect first = view->box_rect_of(0);
    const QRect fifth = view->box_rect_of(4);
    const QRect sixth = view->box_rect_of(5);
    const QRect seventh = view->box_rect_of(6);
    // Entries 0 and 4 share a row, with 4 further right; entry 5 starts the next row under entry
    // 0, below the bottom of the first row.
    EXPECT_EQ(first.top(), fifth.top());
    EXPECT_LT(first.left(), fifth.left());
    EXPECT_EQ(sixth.left(), first.left());
    EXPECT_GT(sixth.top(), first.bottom());
    EXPECT_EQ(seventh.top(), sixth.top());
    EXPECT_LT(view->label_rect_of(0).bottom(), first.top()) << "the label stands above its box";
    // Model cell (row, column) is entry number row*5 + column + 1: cell (0,0) is 1 and cell (1,1)
    // is 5 + 1 + 1 = 7.
    EXPECT_EQ(view->model()->index(0, 0).data(EntryModel::EntryNumberRole).toInt(), 1);
    EXPECT_EQ(view->model()->index(1, 1).data(EntryModel::EntryNumberRole).toInt(), 7);
    // Cell (1,2) would be entry 8, past the seven entries, so this padding cell is not enabled.
    EXPECT_FALSE(view->model()->index(1, 2).flags() & Qt::ItemIsEnabled) << "no eighth entry";
}

TEST_F(EntryGridTest, GetDataSkipsBlankAndUnreadableEntriesAndKeepsSourcePositions)
{
    // Blank and non-numeric texts are skipped, " 4.5 " is trimmed, and the Persian digit parses as
    // 6.
    set_entry_texts({"3", "", "x", QStringLiteral(" 4.5 "), QStringLiteral("۶")});
    const ValueList list = app->get_data();
    EXPECT_EQ(list.values, (std::vector<double>{3.0, 4.5, 6.0}));
    // Positions index the source entries, so values[1] = 4.5 came from entry 3.
    EXPECT_EQ(list.positions, (std::vector<qsizetype>{0, 3, 4}));

    set_entry_texts({"", "  ", "abc", "", ""});
    // Whitespace-only text counts as blank, so with nothing readable the list is empty.
    EXPECT_TRUE(app->get_data().empty());
}

TEST_F(EntryGridTest, TypingClickingTabAndPasteWorkAsInLineEdits)
{
    app->activateWindow();
    // The window must be active before the clicks so that keyboard focus follows them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app));
    EntryGridView* view = app->frame();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->box_rect_of(0).center());
    QLineEdit* editor = view->active_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QTest::keyClicks(editor, "12.5");
    // The model is updated on each keystroke, not only when the editor closes.
    EXPECT_EQ(app->entries().text(0), QStringLiteral("12.5")) << "text reaches the entry while typing";

    // Tab moves the editor to entry 1, and Shift+Backtab returns it to entry 0 with the text
    // intact.
    QTest::keyClick(editor, Qt::Key_Tab);
    QLineEdit* second = view->active_editor();
    ASSERT_NE(second, nullptr);
    QTest::keyClicks(second, "7");
    EXPECT_EQ(app->entries().text(1), QStringLiteral("7"));

    QTest::keyClick(second, Qt::Key_Backtab, Qt::ShiftModifier);
    QLineEdit* back = view->active_editor();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("12.5"));

    QApplication::clipboard()->setText(QStringLiteral("۴۲"));
    // Entry 7 sits in the second row, at row 1 and column 2.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->box_rect_of(7).center());
    ASSERT_NE(view->active_editor(), nullptr);
    view->active_editor()->paste();
    EXPECT_EQ(app->entries().text(7), QStringLiteral("۴۲"));
    // The pasted Persian digits read back as 42, and the values follow entry order 0, 1, 7.
    EXPECT_EQ(app->get_data().values, (std::vector<double>{12.5, 7.0, 42.0}));
}

TEST_F(EntryGridTest, AMillionEntriesBuildAndScrollToTheEnd)
{
    // 1,000,000 entries at five per row give 200,000 rows.
    app->create_entries(1'000'000);
    QCoreApplication::processEvents();
    EntryGridView* view = app->frame();
    EXPECT_EQ(view->model()->rowCount(), 200'000);
    app->entries().set_text(999'999, QStringLiteral("5"));
    // After the last entry is set, its box must lie within the viewport.
    const QRect last = view->box_rect_of(999'999);
    EXPECT_TRUE(view->viewport()->rect().intersects(last));
    const ValueList list = app->get_data();
    ASSERT_EQ(list.values.size(), 1u);
    // Only the last entry holds a value, so the single position is 999999.
    EXPECT_EQ(list.positions[0], 999'999);
}

TEST_F(EntryGridTest, OpeningAndLeavingALongEntryKeepsItsText)
{
    const QString long_text = QString(40'000, u'0') + QStringLiteral("1.5"); // beyond a line edit's default limit
    app->entries().set_text(0, long_text);
    EntryGridView* grid = app->frame();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->box_rect_of(0).center());
    ASSERT_NE(grid->active_editor(), nullptr);
    // Tab closes the editor and writes its text back; the text must come back whole, not cut to
    // the editor's length.
    QTest::keyClick(grid->active_editor(), Qt::Key_Tab);
    EXPECT_EQ(app->entries().text(0), long_text);
    // The leading zeros still parse, so the long text reads as 1.5.
    EXPECT_EQ(app->get_data().values, std::vector<double>{1.5});
}

TEST_F(EntryGridTest, TheGridDoesNoKeyboardSearch)
{
    set_entry_texts({"5", "7"});
    EntryGridView* grid = app->frame();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->box_rect_of(0).center());
    const QModelIndex editing = grid->currentIndex();
    grid->keyboardSearch(QStringLiteral("7")); // what a key the line edit refuses falls through to
    // keyboardSearch must change neither the current index nor any entry text.
    EXPECT_EQ(grid->currentIndex(), editing);
    EXPECT_EQ(app->entries().text(0), QStringLiteral("5"));
    EXPECT_EQ(app->entries().text(1), QStringLiteral("7"));
}

} // namespace
} // namespace da::testing
