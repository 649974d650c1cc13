// Running out of memory in the middle of a command changes nothing. Each large allocation that the grid's
// changes, the load, the import, the computation and the save make fails in turn: the command shows the memory
// box and the grid, its highlights, the results, the undo history and the files are as they were. The largest
// grid is also built under a lowered address-space limit, in a child process.

#include "memory/allocation_hook.h"
#include "support/find_named.h"
#include "support/run_client.h"
#include "support/scripted_prompts.h"

#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "values/address_sanitizer.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"
#include "values/ui/grid_history.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace da::testing {
namespace {

// The box every command shows when memory runs out.
const QString memory_title = QStringLiteral("خطا");
const QString memory_text = QStringLiteral("حافظه کافی نیست؛ کار انجام نشد.");

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Everything a command may change that the user can see or come back to.
struct Snapshot
{
    std::vector<QString> texts;
    std::vector<std::optional<EntryBorder>> borders;
    int header_rows = 0; // the view's own count of rows
    std::size_t result_count = 0;
    QStringList result_table;
    QString read_status;
    int history_index = 0;
    int history_count = 0;
    QByteArray file;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Which parts of two snapshots differ, for the failure message.
std::string differences(const Snapshot& a, const Snapshot& b)
{
    std::string out;
    if (a.texts != b.texts)
        out += " texts (" + std::to_string(a.texts.size()) + " and " + std::to_string(b.texts.size()) + " entries)";
    if (a.borders != b.borders) out += " borders";
    if (a.header_rows != b.header_rows)
        out += " view rows (" + std::to_string(a.header_rows) + " and " + std::to_string(b.header_rows) + ")";
    if (a.result_count != b.result_count || a.result_table != b.result_table) out += " results";
    if (a.read_status != b.read_status) out += " read status";
    if (a.history_index != b.history_index || a.history_count != b.history_count) out += " undo history";
    if (a.file != b.file) out += " file";
    return out;
}

class OutOfMemoryTest : public ::testing::Test
{
protected:
    struct Scenario
    {
        const char* name;
        std::function<void()> prepare; // on a fresh main window
        std::function<void()> command; // as the user starts it
    };

    void TearDown() override { close_app(); }

    void fresh_app()
    {
        close_app();
        prompts = std::make_unique<ScriptedPrompts>();
        console = std::make_unique<RecordingConsole>();
        app = new DataAnalyzerApp(*prompts, *console);
        app->show();
    }
    void close_app()
    {
        delete app;
        app = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Snapshot snapshot() const
    {
        Snapshot s;
        const EntryModel& model = app->entries();
        s.texts = model.texts();
        s.borders.reserve(s.texts.size());
        for (qsizetype i = 0; i < model.count(); ++i)
            s.borders.push_back(model.border(i));
        s.header_rows = app->frame()->verticalHeader()->count();
        s.result_count = app->results().size();
        for (int i = 0; i < app->result_tree()->topLevelItemCount(); ++i)
            for (int c = 0; c < 4; ++c)
                s.result_table << app->result_tree()->topLevelItem(i)->text(c);
        s.read_status = app->read_status()->text();
        s.history_index = app->grid_history().index();
        s.history_count = app->grid_history().count();
        if (!watched_file.isEmpty()) s.file = file_bytes(watched_file);
        return s;
    }

    void trigger(const char* name)
    {
        QAction* action = find_named<QAction>(app, QString::fromUtf8(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    // A grid of `count` entries: numbers, one far out, one that is no number; all measures computed once (results
    // and highlights), then two entries changed so that computing again would change both.
    void prepare_grid(int count)
    {
        std::vector<QString> texts(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            texts[static_cast<std::size_t>(i)] = QString::number(i % 97);
        texts[7] = QStringLiteral("1e6");
        texts[3] = QStringLiteral("x");
        app->grid_history().change_texts(std::move(texts));
        for (auto& option : app->analysis_options())
            option.second = true;
        app->calculate();
        ASSERT_TRUE(prompts->messages().empty());
        app->entries().set_text(5, QStringLiteral("2e6"));
        app->entries().set_text(9, QStringLiteral("y"));
    }

    // Runs the scenario once to count its large allocations, then once per allocation with that one failing.
    void fail_each_large_allocation(const Scenario& scenario)
    {
        SCOPED_TRACE(scenario.name);
        fresh_app();
        scenario.prepare();
        const Snapshot before = snapshot();
        arm_allocation_failure(0);
        scenario.command();
        const long count = disarm_allocation_failure();
        ASSERT_TRUE(prompts->messages().empty() || prompts->messages().back().message_kind != MessageKind::Error);
        ASSERT_NE(snapshot(), before) << "the command must change something when memory suffices";
        ASSERT_GE(count, 1) << "no allocation to fail";

        int failed = 0;
        for (long k = 1; k <= count; ++k) {
            SCOPED_TRACE(k);
            fresh_app();
            scenario.prepare();
            const Snapshot expected = snapshot();
            prompts->clear();
            arm_allocation_failure(k);
            scenario.command();
            disarm_allocation_failure();
            if (!allocation_failure_happened()) continue; // fewer large allocations this time
            ++failed;
            const Snapshot after = snapshot();
            EXPECT_TRUE(after == expected) << "changed:" << differences(expected, after);
            const auto messages = prompts->messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].message_kind, MessageKind::Error);
            EXPECT_EQ(messages[0].title, memory_title);
            EXPECT_EQ(messages[0].text, memory_text);
            EXPECT_TRUE(console->lines().isEmpty()) << console->lines().join(u'\n').toStdString();
        }
        EXPECT_GE(failed, 1);
    }

    QLineEdit* open_entry(qsizetype position)
    {
        const QModelIndex index = app->entries().index_of(position);
        app->frame()->setCurrentIndex(index); // opens the entry's editor
        return app->frame()->active_editor();
    }

    QString out(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString watched_file;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RecordingConsole> console;
    DataAnalyzerApp* app = nullptr;
};

TEST_F(OutOfMemoryTest, GridCommandsChangeEverythingOrNothing)
{
    constexpr int count = 50'000;
    QStringList lines;
    for (int i = 0; i < 60'000; ++i)
        lines << QString::number(i * 0.25);
    const Scenario scenarios[] = {
        {"count dialog", [&] { prepare_grid(count); },
         [&] {
             prompts->answer(QStringLiteral("120000"));
             trigger("add_entries");
         }},
        {"clear all", [&] { prepare_grid(count); }, [&] { trigger("clear_all_cells"); }},
        {"paste that grows the grid",
         [&] {
             prepare_grid(count);
             QApplication::clipboard()->setText(lines.join(u'\n'));
             ASSERT_NE(open_entry(count - 10), nullptr);
         },
         [&] { QTest::keyClick(app->frame()->active_editor(), Qt::Key_V, Qt::ControlModifier); }},
        {"undo of a smaller count",
         [&] {
             prepare_grid(count);
             prompts->answer(QStringLiteral("10"));
             prompts->answer_yes_no(true);
             trigger("add_entries");
         },
         [&] { trigger("undo_grid_change"); }},
        {"redo of a larger count",
         [&] {
             prepare_grid(10);
             prompts->answer(QStringLiteral("120000"));
             trigger("add_entries");
             trigger("undo_grid_change");
         },
         [&] { trigger("redo_grid_change"); }},
    };
    for (const Scenario& scenario : scenarios)
        fail_each_large_allocation(scenario);
}

TEST_F(OutOfMemoryTest, LoadsAndImportsChangeNothingWhenMemoryRunsOut)
{
    // Made by Python: the data file by its json module, the text file by its csv module, the workbook by openpyxl.
    run_client(system_python, {QStringLiteral("-c"), QStringLiteral(R"(
import csv, json, sys, openpyxl
values = [i * 0.5 for i in range(70000)]
with open(sys.argv[1], "w") as f:
    json.dump(values, f)
with open(sys.argv[2], "w", newline="") as f:
    csv.writer(f).writerows([v] for v in values)
book = openpyxl.Workbook()
for v in values[:30000]:
    book.active.append([v])
book.save(sys.argv[3])
with open(sys.argv[4], "w") as f:
    json.dump(["1.5", "9" * 300000], f)
)"),
                               out("values.json"), out("values.csv"), out("values.xlsx"), out("long_text.json")});
    // The long text grows the reader's own stack.
    for (const char* name : {"values.json", "values.csv", "values.xlsx", "long_text.json"}) {
        const QString path = out(QString::fromUtf8(name));
        fail_each_large_allocation({name, [&] { prepare_grid(50'000); },
                                    [&] {
                                        prompts->answer(path);
                                        trigger("load_data");
                                    }});
    }
}

TEST_F(OutOfMemoryTest, ComputingAndSavingChangeNothingWhenMemoryRunsOut)
{
    fail_each_large_allocation(
        {"computation", [&] { prepare_grid(50'000); },
         [&] {
             app->open_analysis_selection_window();
             find_named<QPushButton>(app->analysis_window(), QStringLiteral("confirm_and_calculate"))->click();
         }});
    watched_file = out("kept.json");
    fail_each_large_allocation({"save",
                                [&] {
                                    prepare_grid(50'000);
                                    QFile file(watched_file);
                                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                    file.write("[1.0]");
                                },
                                [&] {
                                    prompts->answer(watched_file);
                                    trigger("save_data");
                                }});
    watched_file.clear();
}

// A chart whose drawing or picture runs out of memory is no failure of that chart: the whole report stops with the
// memory box, and no file is written.
TEST_F(OutOfMemoryTest, AReportStopsWhenMemoryRunsOutWhileItsChartsAreDrawn)
{
    watched_file = out("kept.docx");
    fail_each_large_allocation(
        {"report",
         [&] {
             prepare_grid(20'000);
             QFile file(watched_file);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("previous");
         },
         [&] {
             app->open_word_export_window();
             for (const char* name : {"Histogram", "Violin Plot"})
                 find_named<QCheckBox>(app->word_export_window(), QString::fromLatin1(name))->setChecked(true);
             prompts->answer(watched_file);
             find_named<QPushButton>(app->word_export_window(), QStringLiteral("save_selected_plots_to_word"))->click();
             app->word_export_window()->close();
         }});
    watched_file.clear();
}

#if defined(Q_OS_LINUX)
// The address space the process has mapped, in bytes.
std::uint64_t address_space_in_use()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(0).toULongLong() * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}
#endif

constexpr std::uint64_t megabyte = 1024 * 1024;

// Run by the test below in a child process: the largest grid asked for while the process may map only
// DA_ADDRESS_HEADROOM_MB megabytes more than it has. Prints "grown" or "kept" with what it measured.
TEST(AddressLimit, DISABLED_LargestGridInChild)
{
#if defined(Q_OS_LINUX)
    const qint64 headroom = qEnvironmentVariableIntValue("DA_ADDRESS_HEADROOM_MB");
    if (headroom <= 0) GTEST_SKIP() << "runs in a child process only";
    ScriptedPrompts prompts;
    RecordingConsole console;
    DataAnalyzerApp app(prompts, console);
    app.show();
    for (int i = 0; i < 10; ++i)
        app.entries().set_text(i, QString::number(i + 1));
    const std::vector<QString> old_texts = app.entries().texts();
    QCoreApplication::processEvents();

    rlimit old_limit{};
    getrlimit(RLIMIT_AS, &old_limit);
    const std::uint64_t used = address_space_in_use();
    rlimit limit = old_limit;
    limit.rlim_cur =
        std::min(static_cast<rlim_t>(used + static_cast<std::uint64_t>(headroom) * megabyte), old_limit.rlim_max);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    prompts.answer(QStringLiteral("10000000"));
    find_named<QAction>(&app, QStringLiteral("add_entries"))->trigger();
    QCoreApplication::processEvents(); // the view lays out and paints the new grid
    const bool grown = app.entries().count() == 10'000'000;
    const std::uint64_t reached = address_space_in_use();
    setrlimit(RLIMIT_AS, &old_limit);

    EXPECT_EQ(app.frame()->verticalHeader()->count(), app.entries().rowCount());
    const auto messages = prompts.messages();
    if (grown) {
        EXPECT_TRUE(messages.empty());
    } else {
        EXPECT_EQ(app.entries().texts(), old_texts);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].message_kind, MessageKind::Error);
        EXPECT_EQ(messages[0].title, memory_title);
        EXPECT_EQ(messages[0].text, memory_text);
        // The window still works: a grid that fits is built.
        prompts.answer(QStringLiteral("20"));
        find_named<QAction>(&app, QStringLiteral("add_entries"))->trigger();
        EXPECT_EQ(app.entries().count(), 20);
    }
    EXPECT_TRUE(console.lines().isEmpty()) << console.lines().join(u'\n').toStdString();
    std::printf("%s with %lld MB more than the %llu MB in use (%llu MB mapped after)\n", grown ? "grown" : "kept",
                static_cast<long long>(headroom), static_cast<unsigned long long>(used / megabyte),
                static_cast<unsigned long long>(reached / megabyte));
#else
    GTEST_SKIP() << "reads its address space from /proc";
#endif
}

TEST(AddressLimit, TheLargestGridUnderALimitIsBuiltOrLeavesTheOldOne)
{
#if !defined(Q_OS_LINUX)
    GTEST_SKIP() << "reads its address space from /proc";
#elif defined(DA_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow memory: a limit on the address space cannot work";
#else
    // Ten million entries take 240 MB of texts, then 20 MB of highlights and 16 MB of the view's rows: the limits
    // step through every place where one of them runs out.
    int grown = 0;
    int kept = 0;
    for (const int headroom : {100, 236, 244, 252, 260, 268, 276, 284, 292, 300, 308, 700}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DA_ADDRESS_HEADROOM_MB"), QString::number(headroom));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=AddressLimit.DISABLED_LargestGridInChild")});
        ASSERT_TRUE(child.waitForFinished(300'000)) << headroom;
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "headroom " << headroom << " MB: the process died";
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        for (const QString& line : output.split(u'\n')) {
            if (line.startsWith(QStringLiteral("grown"))) ++grown;
            if (line.startsWith(QStringLiteral("kept"))) ++kept;
            if (line.startsWith(QStringLiteral("grown")) || line.startsWith(QStringLiteral("kept")))
                std::printf("%s\n", qPrintable(line));
        }
    }
    EXPECT_GE(grown, 1);
    EXPECT_GE(kept, 1);
#endif
}

} // namespace
} // namespace da::testing
