// Long commands under the progress dialog: a cancel leaves the grid, the results, the highlights, the undo history
// and the files as they were; uncancelled work is applied; the window handles events while the worker runs; a
// failure of the worker reaches the command boundary; no second command starts meanwhile.

#include "support/app_fixture.h"
#include "support/run_client.h"

#include "app/long_work.h"
#include "reports/temp_files.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"
#include "values/ui/grid_history.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace da::testing {
namespace {

// The observers use this to tell a call made from the worker from one made on the GUI thread.
bool on_gui_thread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Holds the worker until `flag` is set on the GUI thread (bounded, so that a loop that never runs fails the test
// instead of hanging it).
void hold_until(const std::atomic<bool>& flag)
{
    // 60,000 waits of 1 ms each end the wait after about a minute.
    for (int i = 0; i < 60'000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void click_cancel(QDialog* dialog)
{
    // The pointer the callers pass becomes null once the dialog has been destroyed, so a late
    // click does nothing.
    if (!dialog) return;
    // If the dialog has no button named cancel_work, nothing is clicked.
    if (auto* cancel = find_named<QPushButton>(dialog, QStringLiteral("cancel_work"))) cancel->click();
}

// What a test does to each long work as it begins; works beyond the list are let run.
enum class Act {
    // The hook only records the dialog.
    let_run,
    let_run_after_a_timer, // the worker waits at its first check until a timer has fired on the GUI thread
    cancel_from_dialog,    // the same, the timer clicking the dialog's cancel button
    cancel_between_charts, // the cancel button is clicked once half the charts are drawn (work on the GUI thread)
    fail_in_worker,        // the worker throws at its first check
    try_other_commands,    // other commands are chosen while the work is under way, then it runs
};

// What the hook saw of a dialog.
struct SeenDialog
{
    QString title;
    QString label;
    QString cancel_text;
    Qt::WindowModality modality = Qt::NonModal;
    // Whether the dialog was already shown when the hook ran.
    bool visible = false;
};

// The state a cancelled command must leave as it was.
struct Snapshot
{
    // Text of every entry, in grid order.
    std::vector<QString> texts;
    // Highlight of each entry, empty where there is none.
    std::vector<std::optional<EntryBorder>> borders;
    // Each result row's four columns, joined with '|'.
    QStringList result_rows;
    QString read_status;
    // History count and index catch an undo step that a cancel added or undid.
    int history_count = 0;
    int history_index = 0;
    // The defaulted comparison checks every field, so any single difference makes two snapshots
    // unequal.
    bool operator==(const Snapshot&) const = default;
};

// Fixture that records each progress dialog and acts on the work as it begins, following a list of
// Acts, so that each test can cancel, delay, fail or interrupt that work.
class LongWorkTest : public AppTest
{
protected:
    void TearDown() override
    {
        // The hook captures this fixture, so it is cleared before the base teardown runs.
        prompts.on_long_work({});
        AppTest::TearDown();
    }

    void act_on_long_work(std::vector<Act> acts)
    {
        acts_ = std::move(acts);
        // The hook runs for each long work, with its progress object and dialog, and passes them
        // to begin.
        prompts.on_long_work([this](Progress& progress, QDialog& dialog) { begin(progress, dialog); });
    }

    // Records the dialog, then picks its Act by order of arrival: the n-th dialog gets acts_[n-1].
    // With {let_run, cancel_from_dialog}, for example, the second dialog is cancelled.
    void begin(Progress& progress, QDialog& dialog)
    {
        const auto* label = dialog.findChild<QLabel*>();
        const auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancel_work"));
        seen.push_back({dialog.windowTitle(), label ? label->text() : QString(), cancel ? cancel->text() : QString(),
                        dialog.windowModality(), dialog.isVisible()});
        const Act act = seen.size() <= acts_.size() ? acts_[seen.size() - 1] : Act::let_run;
        // The pointer becomes null if the dialog is destroyed before the timer or observer gets to
        // it.
        QPointer<QDialog> shown(&dialog);
        // The flag is shared by the worker's observer and the GUI timer. It is atomic because both
        // threads use it, and shared so it outlives begin.
        auto fired = std::make_shared<std::atomic<bool>>(false);
        switch (act) {
        case Act::let_run:
            break;
        case Act::let_run_after_a_timer:
        case Act::cancel_from_dialog:
            progress.set_observer([fired](double) {
                // The worker blocks at its first progress report until the timer has fired. The
                // timer can fire only if the GUI thread runs events while the worker waits.
                if (!on_gui_thread()) hold_until(*fired);
            });
            QTimer::singleShot(0, &dialog, [this, shown, fired, act] {
                // Records whether LongWork still reports work under way when the timer fires
                // during the wait.
                timer_fired_during_work = LongWork::under_way();
                if (act == Act::cancel_from_dialog) click_cancel(shown);
                // Set after any cancel click, so the worker resumes and sees the cancel.
                fired->store(true);
            });
            break;
        case Act::cancel_between_charts:
            progress.set_observer([shown, fired](double fraction) {
                // Acts only on the GUI thread once the fraction reaches 0.25. The exchange lets
                // only the first such call schedule a click.
                if (!on_gui_thread() || fraction < 0.25 || fired->exchange(true)) return;
                // The click is deferred to the event loop instead of being made inside the
                // observer.
                QTimer::singleShot(0, shown, [shown] { click_cancel(shown); });
            });
            break;
        case Act::fail_in_worker:
            progress.set_observer([](double) {
                // Throws only from the worker; the message is matched against the console output
                // in the failure test.
                if (!on_gui_thread()) throw std::runtime_error("injected failure");
            });
            break;
        case Act::try_other_commands:
            // Four other commands are chosen from inside the hook, while the work is under way;
            // the test expects none of them to start.
            for (const char* command : {"save_data", "load_data", "add_entries", "save_results_to_csv"})
                choose(QString::fromLatin1(command));
            break;
        }
    }

    Snapshot snapshot() const
    {
        Snapshot state;
        const EntryModel& model = app->entries();
        state.texts = model.texts();
        for (qsizetype i = 0; i < model.count(); ++i)
            state.borders.push_back(model.border(i));
        for (int i = 0; i < app->result_tree()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = app->result_tree()->topLevelItem(i);
            // The four columns are joined with '|', so a change in any column changes the row.
            state.result_rows << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2) + u'|' + item->text(3);
        }
        state.read_status = app->read_status()->text();
        state.history_count = app->grid_history().count();
        state.history_index = app->grid_history().index();
        return state;
    }

    // A grid with an undo step, unread entries, results and outlier highlights: everything a cancel must keep.
    void fill_state()
    {
        // Eighteen zeros are followed by 50, -50 and abc at positions 18 to 20. The paste then
        // puts 1 and 2 at positions 21 and 22, making one undo step.
        app->create_entries(25);
        QStringList texts(18, QStringLiteral("0"));
        set_entry_texts(texts << "50"
                              << "-50"
                              << "abc");
        app->paste_pieces(21, {QStringLiteral("1"), QStringLiteral("2")});
        // Options 0, 1 and 13 are ticked before calculate so that results and highlights exist;
        // the 50 at position 18 must come out highlighted.
        for (int option : {0, 1, 13})
            app->analysis_options()[option].second = true;
        app->calculate();
        ASSERT_FALSE(app->results().empty());
        ASSERT_TRUE(app->entries().border(18).has_value());
        ASSERT_FALSE(app->read_status()->text().isEmpty());
        // Cleared so that later checks of messages count only the command under test.
        prompts.clear();
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, which never equals the old contents.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A data file of `count` values written by Python's json module.
    QString python_data_file(int count)
    {
        const QString path = dir.filePath(QStringLiteral("values.json"));
        // Python writes i/4 for each i below count. For count 3000 the last value is 2999/4 =
        // 749.75.
        run_client(system_python,
                   {QStringLiteral("-c"),
                    QStringLiteral("import json, sys; json.dump([i / 4 for i in range(int(sys.argv[2]))], "
                                   "open(sys.argv[1], 'w'))"),
                    path, QString::number(count)});
        return path;
    }

    static QString fixture(const char* name)
    {
        return QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/") + QString::fromUtf8(name);
    }

    // One entry per dialog, in the order the hook saw them.
    std::vector<SeenDialog> seen;
    bool timer_fired_during_work = false;
    // Temporary directory for written and saved files, removed along with the fixture.
    QTemporaryDir dir;

private:
    std::vector<Act> acts_;
};

TEST_F(LongWorkTest, CancelledLoadsAndImportsLeaveEverythingAsItWas)
{
    struct Case
    {
        QString file;
        QString title;
    };
    // The JSON file goes through loading, while the CSV, XLSX and ODS files go through importing,
    // each with its own dialog title.
    const std::vector<Case> cases = {{python_data_file(2000), loading_title()},
                                     {fixture("one_column.csv"), importing_title()},
                                     {fixture("one_column.xlsx"), importing_title()},
                                     {fixture("two_sheets.ods"), importing_title()}};
    fill_state();
    const Snapshot before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        seen.clear();
        // The hook is reinstalled each round because seen was cleared and begin picks its Act by
        // the size of seen.
        act_on_long_work({Act::cancel_from_dialog});
        prompts.answer(c.file);
        choose(QStringLiteral("load_data"));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, c.title);
        EXPECT_TRUE(timer_fired_during_work);
        EXPECT_TRUE(snapshot() == before);
        EXPECT_TRUE(prompts.messages().empty());
        // The two-sheet ODS file would otherwise open the column choice window; after a cancel it
        // must not.
        EXPECT_FALSE(window_exists(app->column_choice_window()));
        prompts.clear();
    }
}

TEST_F(LongWorkTest, ALongPasteRunsUnderTheDialogAndACancelPastesNothing)
{
    // 300,000 lines: splitting them is work for the dialog, which shows after half a second in the program.
    QApplication::clipboard()->setText(QStringLiteral("2.5\n").repeated(300'000));
    fill_state();
    const Snapshot before = snapshot();
    // Sets the current index, opens the editor at the position and sends Ctrl+V to that editor.
    const auto paste_into = [&](qsizetype position) {
        const QModelIndex index = app->entries().index_of(position);
        app->frame()->setCurrentIndex(index);
        app->frame()->edit(index);
        QLineEdit* editor = app->frame()->active_editor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    };
    act_on_long_work({Act::cancel_from_dialog});
    paste_into(3);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, pasting_title());
    EXPECT_FALSE(seen[0].cancel_text.isEmpty());
    // The cancelled paste must leave the texts, highlights, results and history unchanged.
    EXPECT_TRUE(snapshot() == before);

    seen.clear();
    act_on_long_work({Act::let_run});
    paste_into(3);
    ASSERT_EQ(seen.size(), 1u);
    // Entries 0 to 2 stay, and the 300,000 pasted values fill positions 3 to 300,002, giving 3 +
    // 300,000 entries.
    EXPECT_EQ(app->entries().count(), 300'003);
    EXPECT_EQ(app->entries().text(3), QStringLiteral("2.5"));
    EXPECT_EQ(app->entries().text(300'002), QStringLiteral("2.5"));
    EXPECT_EQ(app->entries().text(2), before.texts[2]);
    // One undo step gives the grid back.
    app->grid_history().undo();
    EXPECT_EQ(app->entries().texts(), before.texts);
}

TEST_F(LongWorkTest, CancelledSavesLeaveTheOldFileAndNoTemporaryFile)
{
    struct Case
    {
        const char* name;
        const char* command;
    };
    const std::vector<Case> cases = {
        {"data.json", "save_data"}, {"results.csv", "save_results_to_csv"}, {"results.xlsx", "save_results_to_csv"}};
    fill_state();
    const Snapshot before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // An existing file with known contents stands at the target path, so a cancelled save can
        // be seen not to have replaced it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old contents\n");
        old.close();
        seen.clear();
        act_on_long_work({Act::cancel_from_dialog});
        prompts.answer(path);
        choose(QString::fromLatin1(c.command));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, saving_title());
        EXPECT_EQ(read(path), QByteArray("the old contents\n"));
        // Hidden files are listed too, so any temporary file left beside the target would show up
        // here.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromLatin1(c.name)});
        EXPECT_TRUE(snapshot() == before);
        EXPECT_TRUE(prompts.messages().empty());
        // The file is removed so that the next case's listing holds only its own file.
        QFile::remove(path);
        prompts.clear();
    }
}

TEST_F(LongWorkTest, CancelledComputationKeepsResultsAndHighlights)
{
    fill_state();
    const Snapshot before = snapshot();
    // Other measures and other values: what a finished computation would change.
    app->analysis_options()[2].second = true;
    app->entries().set_text(0, QStringLiteral("7"));
    Snapshot expected = snapshot();
    act_on_long_work({Act::cancel_from_dialog});
    app->calculate();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, computing_title());
    EXPECT_TRUE(snapshot() == expected);
    // The result rows must still be those computed before the change.
    EXPECT_EQ(snapshot().result_rows, before.result_rows);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(LongWorkTest, CancelledReportsWriteNothing)
{
    // Cancelled while the charts are drawn, and while the chosen file is written over an old one.
    for (const Act act : {Act::cancel_between_charts, Act::cancel_from_dialog}) {
        SCOPED_TRACE(static_cast<int>(act));
        // The state is rebuilt each round, because the export window is closed at the end of each
        // round.
        fill_state();
        const Snapshot before = snapshot();
        app->open_word_export_window();
        for (QCheckBox* box : app->word_export_window()->findChildren<QCheckBox*>())
            box->setChecked(box->isEnabled());
        const QString path = dir.filePath(QStringLiteral("report.docx"));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old report");
        old.close();
        seen.clear();
        if (act == Act::cancel_between_charts) {
            act_on_long_work({Act::cancel_between_charts});
        } else {
            // The first dialog, drawing the charts, runs; the second, writing the chosen file, is
            // cancelled. That is why two dialogs are seen here and only one in the between-charts
            // case.
            act_on_long_work({Act::let_run, Act::cancel_from_dialog});
            prompts.answer(path);
        }
        app->save_selected_plots_to_word();
        ASSERT_EQ(seen.size(), act == Act::cancel_between_charts ? 1u : 2u);
        EXPECT_EQ(seen[0].title, report_title());
        // No queued answer may be left over, so the file prompt was reached only in the case that
        // gave an answer.
        EXPECT_EQ(prompts.pending_answers(), 0u);
        EXPECT_EQ(read(path), QByteArray("the old report"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.docx")});
        // Chart files drawn before the cancel must not remain among the temporary files.
        EXPECT_TRUE(app->temp_files().paths().isEmpty());
        EXPECT_TRUE(snapshot() == before);
        EXPECT_TRUE(prompts.messages().empty());
        app->close_word_export_window();
        QFile::remove(path);
    }
}

TEST_F(LongWorkTest, UncancelledLoadIsAppliedWhileTheWindowHandlesEvents)
{
    const QString file = python_data_file(3000);
    act_on_long_work({Act::let_run_after_a_timer});
    prompts.answer(file);
    choose(QStringLiteral("load_data"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(timer_fired_during_work);
    EXPECT_EQ(seen[0].title, loading_title());
    EXPECT_EQ(seen[0].label, loading_title() + QStringLiteral("؛ لطفاً صبر کنید…"));
    EXPECT_EQ(seen[0].cancel_text, QStringLiteral("لغو"));
    EXPECT_EQ(seen[0].modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen[0].visible);
    // 3000 values from the Python file, ending in 2999/4 = 749.75.
    ASSERT_EQ(app->entries().count(), 3000);
    EXPECT_EQ(app->entries().text(2999), QStringLiteral("749.75"));
    // The load adds exactly one history step.
    EXPECT_EQ(app->grid_history().count(), 1);
    EXPECT_FALSE(LongWork::under_way());
    // No modal widget remains after the work ends, so the dialog was closed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(LongWorkTest, FailureOfTheWorkerReachesTheCommandBoundary)
{
    fill_state();
    const Snapshot before = snapshot();
    act_on_long_work({Act::fail_in_worker});
    // The calculation is run inside app->run, the command boundary where the worker's exception is
    // expected to be caught and written to the console.
    app->run([this] { app->calculate(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(console.lines().contains(QStringLiteral("Unhandled failure in command: injected failure")))
        << console.lines().join(u'\n').toStdString();
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(LongWorkTest, NoOtherCommandStartsWhileWorkIsUnderWay)
{
    fill_state();
    act_on_long_work({Act::try_other_commands});
    prompts.answer(dir.filePath(QStringLiteral("data.json")));
    // The save runs the hook, which chooses the other commands while the save's work is under way.
    choose(QStringLiteral("save_data"));
    ASSERT_EQ(seen.size(), 1u);
    // Only the save that was running asked for its file and reported.
    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.calls()[0].kind, PromptCall::Kind::SaveFile);
    EXPECT_EQ(prompts.calls()[1].kind, PromptCall::Kind::Message);
    EXPECT_EQ(prompts.calls()[1].message_kind, MessageKind::Information);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data.json"))));
}

} // namespace
} // namespace da::testing
