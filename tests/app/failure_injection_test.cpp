// Faults from outside: full devices, unwritable places, hostile files, impossible values. Each shows the box a user
// would see, loses nothing, and leaves the application working.

#include "support/app_fixture.h"
#include "support/docx_reader.h"
#include "support/full_disk.h"

#include "charts/ui/figures.h"
#include "reports/temp_files.h"
#include "values/ui/entry_model.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif

namespace da::testing {
namespace {

// Fixture built on OutputAppTest, whose out() and out_dir give a folder for saved files; its
// helpers fill the grid, cap file sizes, tick chart boxes and confirm that the app still
// calculates.
class FailureInjectionTest : public OutputAppTest
{
protected:
    void fill_5000_entries()
    {
        // Fills 5000 entries with i*1.25 (0, 1.25, ... 6248.75), enough that saved files exceed
        // the size limits used below.
        app->create_entries(5000);
        QStringList values;
        for (int i = 0; i < 5000; ++i)
            values << QString::number(i * 1.25);
        set_entry_texts(values);
    }
#if defined(Q_OS_UNIX)
    // Runs `work` with files limited to `bytes`: every write beyond fails as on a full disk.
    static void with_file_size_limit(rlim_t bytes, const std::function<void()>& work)
    {
        // The old limit and SIGXFSZ handler are saved first and restored after work, so later
        // tests write normally; ignoring SIGXFSZ turns an over-limit write into a failed write
        // call instead of ending the process.
        rlimit old_limit{};
        getrlimit(RLIMIT_FSIZE, &old_limit);
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_limit;
        // Only the soft limit is lowered, so it can be raised back to old_limit without extra
        // rights.
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
        work();
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
    }
#endif
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // Returns a marker instead of empty bytes when the file cannot be opened, so a missing
        // file never equals expected content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    void tick_all_word_charts()
    {
        app->open_word_export_window();
        // Every check box in the Word export window is ticked, so a report save includes all
        // charts.
        for (auto* box : app->word_export_window()->findChildren<QCheckBox*>())
            box->setChecked(true);
    }
    // The application still computes after the fault.
    void expect_still_working()
    {
        // Entries 1, 2, 3 are calculated, and the first result row must show 2.00 in column 1.
        app->create_entries(3);
        set_entry_texts({"1", "2", "3"});
        app->open_analysis_selection_window();
        app->confirm_and_calculate();
        ASSERT_GE(app->result_tree()->topLevelItemCount(), 1);
        EXPECT_EQ(app->result_tree()->topLevelItem(0)->text(1), QStringLiteral("2.00"));
    }
    QString only_error() const
    {
        // Uses non-fatal checks so that the caller still gets a text to compare; the text is empty
        // when no box was shown.
        const auto messages = prompts.messages();
        EXPECT_EQ(messages.size(), 1u);
        if (messages.empty()) return {};
        EXPECT_EQ(messages[0].message_kind, MessageKind::Error);
        return messages[0].text;
    }
};

TEST_F(FailureInjectionTest, SavingToAFullDeviceShowsTheErrorAndLeavesTheDeviceAlone)
{
    const QString full = QStringLiteral("/dev/full");
    // /dev/full opens but fails every write for lack of space; the test is skipped where it is
    // absent.
    if (!QFileInfo::exists(full)) GTEST_SKIP() << "no /dev/full on this system";
    set_entry_texts({"1", "2"});
    app->open_analysis_selection_window();
    app->confirm_and_calculate();
    struct Case
    {
        std::function<void()> command;
        QString prefix;
    };
    // Each save command comes with the prefix its error must start with; the dialog answer for
    // each is the device path.
    const Case cases[] = {
        {[&] { app->save_data(); }, QStringLiteral("خطا در ذخیره داده‌ها: ")},
        {[&] { app->save_results_to_csv(); }, QStringLiteral("خطا در ذخیره فایل CSV: ")},
        {[&] { app->save_selected_plots_to_word(); }, QStringLiteral("خطا در ذخیره فایل: ")},
    };
    // Charts are ticked once before the loop so that the Word save has content to write.
    tick_all_word_charts();
    for (const Case& c : cases) {
        prompts.clear();
        prompts.answer(full);
        c.command();
        EXPECT_TRUE(only_error().startsWith(c.prefix));
        // The target must still be a device node after the failed save, with no regular file left
        // in its place.
        EXPECT_FALSE(QFileInfo(full).isFile()) << "the device node must not be replaced by a file";
    }
    // The fixture's temp_dir must be empty after all three failures.
    EXPECT_TRUE(QDir(temp_dir.path()).isEmpty());
    expect_still_working();
}

#if defined(Q_OS_UNIX)
TEST_F(FailureInjectionTest, AFileSystemThatFillsUpKeepsThePreviousFile)
{
    // A file size limit makes every write beyond it fail as on a full disk.
    write(out("values.json"), "[1.0]");
    // 5000 values make the JSON larger than the 4096-byte limit, so the write fails partway
    // through.
    fill_5000_entries();
    prompts.answer(out("values.json"));
    with_file_size_limit(4096, [&] { app->save_data(); });
    EXPECT_TRUE(only_error().startsWith(QStringLiteral("خطا در ذخیره داده‌ها: ")));
    // The earlier content survives, and no temporary or partial file is left beside it.
    EXPECT_EQ(read(out("values.json")), "[1.0]");
    EXPECT_EQ(QDir(out_dir.path()).entryList(QDir::Files), QStringList{"values.json"}) << "no partial file left";
}

// A small tmpfs filled up: a save of a few bytes fails as one of megabytes does, the box says the disk is full, the
// system's text goes to the console and the previous file is there byte for byte.
TEST_F(FailureInjectionTest, AFullDiskKeepsThePreviousFileOfEverySaveAndSaysSo)
{
    // FullDisk provides a small tmpfs; available() is false where it cannot be mounted.
    FullDisk disk;
    if (!disk.available()) GTEST_SKIP() << "a tmpfs cannot be mounted here (not root); the file size limit test stands";
    set_entry_texts({"1", "2"});
    app->open_analysis_selection_window();
    app->confirm_and_calculate();
    tick_all_word_charts();
    struct Case
    {
        std::function<void()> command;
        QString name;
        QString prefix;
    };
    const Case cases[] = {
        {[&] { app->save_data(); }, "values.json", QStringLiteral("خطا در ذخیره داده‌ها: ")},
        {[&] { app->save_results_to_csv(); }, "results.csv", QStringLiteral("خطا در ذخیره فایل CSV: ")},
        // Twelve charts at 300 dpi: megabytes.
        {[&] { app->save_selected_plots_to_word(); }, "report.docx", QStringLiteral("خطا در ذخیره فایل: ")},
    };
    // Each target first gets a distinct "previous <name>" file, checked byte for byte after the
    // failed save.
    for (const Case& c : cases)
        write(disk.file_path(c.name), "previous " + c.name.toUtf8());
    // The disk is filled only after the previous files are written, so they exist on it.
    disk.fill();
    // The listing, hidden files included, must stay unchanged after every failed save, so no
    // temporary file may survive.
    const QStringList before = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        prompts.clear();
        // The console is cleared so that the check below sees only this save's system text.
        console.clear();
        prompts.answer(disk.file_path(c.name));
        c.command();
        const QString error = only_error();
        EXPECT_TRUE(error.startsWith(c.prefix)) << error.toStdString();
        EXPECT_TRUE(error.endsWith(QStringLiteral("جای خالی دیسک تمام شده است."))) << error.toStdString();
        EXPECT_FALSE(console.lines().isEmpty()) << "the system's own text goes to the console";
        EXPECT_EQ(read(disk.file_path(c.name)), "previous " + c.name.toUtf8());
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), before);
    }
    expect_still_working();
}

// A save at a name that is a link writes the new file in the link's place; the file it pointed at, here outside the
// folder, stays as it was.
TEST_F(FailureInjectionTest, ASaveReplacesALinkAtItsNameAndNeverWritesThroughIt)
{
    // A separate temporary folder, so the link target lies outside out_dir.
    QTemporaryDir outside;
    write(outside.filePath("elsewhere.json"), "someone else's file");
    // values.json in the output folder becomes a symbolic link to the outside file.
    ASSERT_TRUE(QFile::link(outside.filePath("elsewhere.json"), out("values.json")));
    set_entry_texts({"1", "2"});
    prompts.answer(out("values.json"));
    app->save_data();
    EXPECT_FALSE(QFileInfo(out("values.json")).isSymLink());
    // A regular file holding the new data, indented by four spaces, now stands where the link was.
    EXPECT_EQ(read(out("values.json")), "[\n    1.0,\n    2.0\n]");
    EXPECT_EQ(read(outside.filePath("elsewhere.json")), "someone else's file");
}

TEST_F(FailureInjectionTest, AWorkbookTheLibraryCannotFinishIsToldInPersianWithItsTextOnTheConsole)
{
    // The workbook library writes its parts to a temporary folder: the file size limit stops it there.
    fill_5000_entries();
    app->open_analysis_selection_window();
    app->confirm_and_calculate();
    prompts.clear();
    // The .xlsx name makes this command write a workbook, as the Excel error text below shows.
    prompts.answer(out("results.xlsx"));
    // A 2048-byte limit stops the library while it writes its temporary parts.
    with_file_size_limit(2048, [&] { app->save_results_to_csv(); });
    // The box gets a fixed Persian sentence, and the library's English text goes only to the
    // single console line.
    EXPECT_EQ(only_error(), QStringLiteral("خطا در ذخیره فایل Excel: فایل Excel ساخته نشد."));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines()[0].startsWith(QStringLiteral("خطا در ذخیره فایل Excel: cannot write the workbook")))
        << console.lines()[0].toStdString();
    // No partial workbook is left at the target.
    EXPECT_FALSE(QFile::exists(out("results.xlsx")));
}
#endif

TEST_F(FailureInjectionTest, AnUnwritableTemporaryDirectoryFailsEachChartAndNoEmptyReportIsWritten)
{
    // A regular file named not-a-directory makes not-a-directory/sub impossible to create, so
    // every chart image fails to write.
    write(out("not-a-directory"), "x");
    app->temp_files().set_directory(out("not-a-directory/sub"));
    set_entry_texts({"1", "2", "3"});
    app->open_word_export_window();
    // Two charts are ticked, so two console lines are expected below.
    for (const char* name : {"Histogram", "ECDF"})
        find_named<QCheckBox>(app->word_export_window(), QString::fromLatin1(name))->setChecked(true);
    app->save_selected_plots_to_word();
    // The error box is the only prompt call: with both charts failed, the save dialog never opens.
    ASSERT_EQ(prompts.calls().size(), 1u) << "no save dialog for a report without charts";
    EXPECT_EQ(prompts.messages()[0].message_kind, MessageKind::Error);
    EXPECT_EQ(console.lines().size(), 2);
    for (const QString& line : console.lines())
        EXPECT_TRUE(line.startsWith(QStringLiteral("خطا در رسم نمودار "))) << line.toStdString();
    EXPECT_FALSE(QFile::exists(out("report.docx")));
    // No chart figures stay open after the failures.
    EXPECT_EQ(open_figure_count(), 0);
    expect_still_working();
}

TEST_F(FailureInjectionTest, HostileDataFilesLoadOrFailCleanly)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool loads;
        QString first_entry; // after loading, when it loads
    };
    // 200,000 nested brackets, which must be refused with an error.
    QByteArray deep = QByteArray(200'000, '[') + QByteArray(200'000, ']');
    QByteArray big;
    // Items of "12345.678," fill about 100 MB, roughly 104857600 / 10 = 10,485,760 values.
    big.reserve(100 * 1024 * 1024 + 16);
    big += '[';
    while (big.size() < 100 * 1024 * 1024)
        big += "12345.678,";
    big += "0]";
    const Case cases[] = {
        {"nested 200,000 levels: refused", deep, false, {}},
        {"100 MB, more items than the largest grid", big, false, {}},
        {"a NUL byte", QByteArray("[1]\0[2]", 7), false, {}},
        {"a byte-order mark", "\xEF\xBB\xBF[1]", false, {}},
        {"invalid UTF-8", "[\"\xC3\x28\"]", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        // The first entry is set to "keep" on each pass so that a failed load can be seen to leave
        // the grid unchanged.
        set_entry_texts({"keep"});
        write(out("in.json"), c.bytes);
        prompts.clear();
        prompts.answer(out("in.json"));
        app->load_data();
        const auto messages = prompts.messages();
        ASSERT_EQ(messages.size(), 1u) << c.what;
        if (c.loads) {
            EXPECT_EQ(messages[0].message_kind, MessageKind::Information) << c.what;
            if (!c.first_entry.isEmpty()) EXPECT_EQ(app->entries().text(0), c.first_entry) << c.what;
        } else {
            EXPECT_EQ(messages[0].message_kind, MessageKind::Error) << c.what;
            EXPECT_EQ(app->entries().text(0), QStringLiteral("keep")) << c.what;
        }
    }
    expect_still_working();
}

TEST_F(FailureInjectionTest, InfiniteAndNanValuesGoThroughEveryMeasureAndChart)
{
    // inf, nan and -inf parse as non-finite values alongside 1 and 2.
    set_entry_texts({"inf", "nan", "1", "-inf", "2"});
    for (auto& option : app->analysis_options())
        option.second = true;
    app->open_analysis_selection_window();
    app->confirm_and_calculate();
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(app->result_tree()->topLevelItemCount(), 13) << "twenty-five results, two to a row";

    app->open_plot_selection_window();
    for (auto* box : app->plot_selection_window()->findChildren<QCheckBox*>())
        box->setChecked(true);
    app->show_selected_plots();
    // Thirteen console lines, one for each failing chart, and no canvas remains.
    EXPECT_EQ(console.lines().size(), 13) << "each chart fails on its own, reported on the console";
    EXPECT_TRUE(app->plot_canvases().empty());
    // With no chart shown, saving to Word gives a warning rather than an error.
    app->save_plots_to_word();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].message_kind, MessageKind::Warning);
    app->close_plot_window();
    app->close_plot_selection_window();
    for (auto& option : app->analysis_options())
        option.second = false;
    // Option 0 alone is left on, so expect_still_working's first row is that measure for 1, 2, 3.
    app->analysis_options()[0].second = true;
    expect_still_working();
}

} // namespace
} // namespace da::testing
