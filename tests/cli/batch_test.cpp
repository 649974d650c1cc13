// The batch mode as a user meets it: the program run as a process without a display, its exit statuses, standard
// output and standard error, and the files it writes read back by other programs.

#include "batch_support.h"

#include "analysis/results.h"
#include "reports/results_csv.h"
#include "support/pdf_text.h"
#include "support/run_client.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace da {
namespace {

using test::Platform;
using test::ProcessRun;
using test::run_data_analyzer;
using test::run_python;

// The window's texts, as they are given for it.
const QString load_error = QStringLiteral("خطا در بارگذاری داده‌ها: {error}");
const QString no_numbers_in_column = QStringLiteral("هیچ عددی در این ستون نیست.");
const QString empty_file = QStringLiteral("فایل خالی است.");
// Fields in braces are filled by with(), so each test builds the exact message the program must
// print from these texts.
const QString imported_with_blank = QStringLiteral("{n} مقدار وارد شد؛ {b} خانهٔ خالی کنار گذاشته شد.");
const QString imported_with_both =
    QStringLiteral("{n} مقدار وارد شد؛ {m} خانهٔ غیرعددی و {b} خانهٔ خالی کنار گذاشته شد.");
const QString unread_entries = QStringLiteral("{n} مقدار خوانده شد؛ {m} خانه خوانده نشد.");
const QString nothing_drawn = QStringLiteral("هیچ نموداری رسم نشد؛ فایل ذخیره نشد.");
const QString drawing_failed = QStringLiteral("خطا در رسم نمودار {chart}: {error}");
const QString csv_save_error = QStringLiteral("خطا در ذخیره فایل CSV: ");
const QString xlsx_save_error = QStringLiteral("خطا در ذخیره فایل Excel: ");
const QString results_heading = QStringLiteral("نتایج آماری");

// Replaces every "{field}" in a copy of the text, so nested calls fill several fields:
// with(with(unread_entries, "n", "2"), "m", "2") fills both counts.
QString with(QString text, const QString& field, const QString& value)
{
    return text.replace(u'{' + field + u'}', value);
}

// The thirteen chart names in catalogue order: the report must show them as headings in this
// order, the PDF must contain each, and the help must list them joined by ", ".
const QStringList catalogue_names = {"Histogram",    "Boxplot",     "Violin Plot", "ECDF",      "Line Plot",
                                     "Scatter Plot", "Area Chart",  "Step Chart",  "Pie Chart", "Bar Chart",
                                     "Stem Plot",    "Quiver Plot", "Q-Q Plot"};

// Each test gets a fresh temporary directory for its inputs and outputs, so a listing of it shows
// exactly what a run wrote.
class BatchMode : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Creates or truncates the file; a failed open is reported but the test goes on, and the path
    // is returned either way.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    // Only regular files, sorted by name, so the listing can be compared with a literal list and
    // made folders do not show.
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name); }

    QTemporaryDir dir_;
};

// Sets each option's flag by whether its zero-based position is in `chosen`, whatever the defaults
// said; positions not in the catalogue are ignored and duplicates count once.
AnalysisOptions options_of(const std::vector<std::size_t>& chosen)
{
    AnalysisOptions options = default_analysis_options();
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i].second = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
    return options;
}

// The positions 0 to count - 1: first(3) is {0, 1, 2}.
std::vector<std::size_t> first(std::size_t count)
{
    std::vector<std::size_t> positions(count);
    for (std::size_t i = 0; i < count; ++i)
        positions[i] = i;
    return positions;
}

// Sum 40, so mean 5; sorted middle pair 4 and 5, so median 4.5; 4 occurs most.
const std::vector<double> eight_values = {2, 4, 4, 4, 5, 5, 7, 9};
const QByteArray eight_values_file = "[2, 4, 4, 4, 5, 5, 7, 9]";

TEST_F(BatchMode, StandardOutputHoldsTheResultsCsvOfTheChosenMeasures)
{
    const QString data = write("data.json", eight_values_file);
    struct Case
    {
        QStringList options;
        std::vector<std::size_t> chosen;
    };
    // No --options and "default" both choose the options before further_options_start; "all"
    // chooses every one; the list is one-based and takes any order and repeats, so "25,1,1" is
    // positions 0 and 24; the "=" form reads the same, "14,16" giving 13 and 15.
    const Case cases[] = {
        {{}, first(further_options_start)},
        {{"--options", "default"}, first(further_options_start)},
        {{"--options", "all"}, first(default_analysis_options().size())},
        {{"--options", "25,1,1"}, {0, 24}},
        {{"--options=14,16"}, {13, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        // With the X11 platform and no display, anything that reached for a window system would fail.
        const ProcessRun run =
            run_data_analyzer(QStringList{"--stats", data} + c.options, Platform::x11_without_display);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, QByteArray());
        // The expected bytes come from the same library calls made in this process, so the command
        // line's output must match the library's CSV byte for byte.
        EXPECT_EQ(run.out,
                  format_results_csv(results_table(compute_results(options_of(c.chosen), eight_values).results)));
    }
}

TEST_F(BatchMode, StandardOutputHoldsTheValuesWorkedOutByHand)
{
    const QString data = write("data.json", eight_values_file);
    // One-based numbers: 1, 2 and 3 are positions 0 to 2, and 17 to 20 are positions 16 to 19.
    const ProcessRun run = run_data_analyzer({"--stats", data, "--options", "1,2,3,17,18,19,20"});
    ASSERT_EQ(run.status, 0);
    // Mean 40 / 8, median (4 + 5) / 2, mode 4 (in its round-trip text), count 8, least 2, greatest 9, sum 40.
    const std::vector<std::pair<std::size_t, QString>> expected = {{0, "5.00"},  {1, "4.50"},  {2, "4.0"},   {16, "8"},
                                                                   {17, "2.00"}, {18, "9.00"}, {19, "40.00"}};
    // Rows end with CR LF, so lines[0] is the header and lines[i + 1] is the i-th expected
    // measure.
    const QStringList lines = QString::fromUtf8(run.out).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), qsizetype(expected.size() + 2)) << "a header, the results, and the end of the last line";
    EXPECT_EQ(lines.back(), QString());
    const AnalysisOptions names = default_analysis_options();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[qsizetype(i) + 1], names[expected[i].first].first + u',' + expected[i].second);
}

TEST_F(BatchMode, SpreadsheetsAreReadAsTheImportReadsThem)
{
    // LibreOffice's workbook: on the first sheet a text column A, numbers under a header in B (10, 20.25, 30, 40),
    // and in C "۱۲", "1٫5", "abc", an empty cell and "1٬234٫5"; on the second sheet 7, 8 and 9.
    const QString book = QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/two_sheets.xlsx");
    const QString first_sheet = QStringLiteral("الف");
    const QString second_sheet = QStringLiteral("دوم");
    struct Case
    {
        QStringList arguments;
        QString count;
        QString sum; // as the results CSV writes them
        QString notice;
    };
    // Column letters are read in either case; with no --column the second sheet, holding one
    // column, gives 7 + 8 + 9 = 24; column B gives 10 + 20.25 + 30 + 40 = 100.25.
    const Case cases[] = {
        {{"--column", "B"}, "4", "100.25", {}},
        {{"--sheet", first_sheet, "--column", "b"}, "4", "100.25", {}},
        {{"--sheet", second_sheet}, "3", "24.00", {}},
        // Persian digits and the Arabic separators of a Persian-locale sheet read as numbers: 12 + 1.5 + 1234.5.
        {{"--sheet", first_sheet, "--column", "C"},
         "3",
         "1248.00",
         with(with(with(imported_with_both, "n", "3"), "m", "1"), "b", "1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // Options 17 and 20 are the count and the sum, so the output is the header, two rows and
        // the empty piece after the last CR LF.
        const ProcessRun run = run_data_analyzer(QStringList{"--stats", book, "--options", "17,20"} + c.arguments);
        EXPECT_EQ(run.status, 0);
        const QStringList lines = QString::fromUtf8(run.out).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
        EXPECT_EQ(lines[1].section(u',', 1), c.count);
        EXPECT_EQ(lines[2].section(u',', 1), c.sum);
        // Standard error holds one line only when cells were skipped.
        EXPECT_EQ(run.err_text(), c.notice.isEmpty() ? QString() : c.notice + u'\n');
    }
}

TEST_F(BatchMode, DataFileEntriesThatDoNotReadAreCountedOnStandardError)
{
    // Only 1 and 3 are numbers, so the count is 2.
    const QString data = write("data.json", R"([1, "two", 3, null, ""])");
    const ProcessRun run = run_data_analyzer({"--stats", data, "--options", "17"});
    EXPECT_EQ(run.status, 0);
    // The count row is the last one written.
    EXPECT_TRUE(run.out.endsWith(",2\r\n"));
    EXPECT_EQ(run.err_text(), with(with(unread_entries, "n", "2"), "m", "2") + u'\n');
}

TEST_F(BatchMode, UsageErrorsExitWithTwoAndAOneLineHint)
{
    const QString data = write("data.json", eight_values_file);
    const QString book = path("two_columns.csv");
    write("two_columns.csv", "1,2\n3,4\n");
    // The links let the cases below check that the input is recognised as an output target under
    // another name.
    ASSERT_TRUE(QFile::link(data, path("link.json")));
    std::filesystem::create_hard_link(std::filesystem::path(data.toStdU16String()),
                                      std::filesystem::path(path("hard.json").toStdU16String()));
    // Every case must be refused before any work: no input, no --stats, an unknown option, a stray
    // argument, an option number past 25 (the last accepted one), a non-number in the list, an
    // output repeated, a report or chart choice without its partner, an unknown chart, a table
    // with only a CSV, two outputs on one path, the input as an output, and a file or sheet with
    // several columns but no usable --column.
    const QStringList cases[] = {
        {"--stats"},
        {"--csv", path("out.csv")},
        {"--stats", data, "--bogus"},
        {"--stats", data, "stray"},
        {"--stats", data, "--options", "26"},
        {"--stats", data, "--options", "1,x"},
        {"--stats", data, "--csv", path("a.csv"), "--csv", path("b.csv")},
        {"--stats", data, "--docx", path("r.docx")},
        {"--stats", data, "--charts", "all"},
        {"--stats", data, "--docx", path("r.docx"), "--charts", "Histogram,Radar"},
        {"--stats", data, "--csv", path("r.csv"), "--with-table"},
        {"--stats", data, "--csv", path("same"), "--xlsx", path("same")},
        // The input itself, by its name, a symbolic link and a hard link: it would be written over.
        {"--stats", data, "--csv", data},
        {"--stats", data, "--xlsx", path("link.json")},
        {"--stats", data, "--docx", path("hard.json"), "--charts", "all"},
        {"--stats", data, "--column", "1A"},
        {"--stats", data, "--column", "A"},
        {"--stats", book},
        {"--stats", QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/two_sheets.xlsx"), "--sheet", "الف"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // With no display reachable, a case passes only if the argument check alone ends it.
        const ProcessRun run = run_data_analyzer(arguments, Platform::x11_without_display);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_TRUE(run.err.startsWith("data-analyzer: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("(see data-analyzer --help)\n")) << run.err.toStdString();
        // The message and the hint share a single line.
        EXPECT_EQ(run.err.count('\n'), 1);
    }
    // Besides the four files made here, no output or temporary file appeared.
    EXPECT_EQ(files(), QStringList({"data.json", "hard.json", "link.json", "two_columns.csv"})) << "nothing is written";
    QFile input(data);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    // The input survives every case that named it, or a link to it, as an output.
    EXPECT_EQ(input.readAll(), eight_values_file);
}

TEST_F(BatchMode, RunningOutOfMemoryInTheImportExitsWithOne)
{
#if !defined(Q_OS_LINUX)
    GTEST_SKIP() << "limits the address space with the shell's ulimit";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer maps terabytes of shadow memory: a limit on the address space cannot work";
#else
    // Eleven million values take some 90 MB as numbers on top of the 44 MB file; the program itself needs about
    // 110 MB to start. Under a limit of 200 MB the import runs out.
    QFile big(path("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Four bytes a value, a million values a block, eleven blocks: 44 MB and eleven million
    // values.
    const QByteArray block = QByteArray("1.5\n").repeated(1'000'000);
    for (int i = 0; i < 11; ++i)
        big.write(block);
    big.close();
    const QString small = write("small.json", eight_values_file);
    // ulimit -v counts KiB, so 200000 is about 200 MB; exec replaces the shell so the limit holds
    // for the program, which is "$0" after the script and gets the rest as "$@".
    const auto run_limited = [&](const QString& input) {
        da::testing::ClientSetup setup;
        setup.any_status = true;
        return da::testing::run_client(QStringLiteral("/bin/sh"),
                                       {QStringLiteral("-c"), QStringLiteral("ulimit -v 200000 && exec \"$0\" \"$@\""),
                                        QStringLiteral(DA_EXECUTABLE), QStringLiteral("--stats"), input,
                                        QStringLiteral("--csv"), path("out.csv")},
                                       std::chrono::minutes(2), setup);
    };
    // A small input first shows the program fits under the limit at all; only then does a failure
    // with the big input mean the import ran out.
    if (run_limited(small).status != 0) GTEST_SKIP() << "the program needs more than the limit to start here";
    // The successful run wrote out.csv; removing it lets the last check show that the failing run
    // wrote none.
    ASSERT_TRUE(QFile::remove(path("out.csv")));
    const auto run = run_limited(path("big.csv"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(QString::fromUtf8(run.err), QStringLiteral("حافظه کافی نیست؛ کار انجام نشد.\n"));
    EXPECT_FALSE(QFile::exists(path("out.csv")));
#endif
}

TEST_F(BatchMode, InputFailuresExitWithThreeAndTheWindowsMessage)
{
    const QString book = QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/two_sheets.xlsx");
    struct Case
    {
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {{"--stats", write("empty.json", "")}, with(load_error, "error", empty_file)},
        {{"--stats", write("none.json", "[]")}, no_data_entered_text()},
        {{"--stats", book, "--column", "A"}, with(load_error, "error", no_numbers_in_column)},
        {{"--stats", book, "--column", "Z"}, with(load_error, "error", no_numbers_in_column)},
        {{"--stats", book, "--sheet", "Other", "--column", "A"},
         with(load_error, "error", QStringLiteral("برگه‌ای به نام «Other» در فایل نیست."))},
        {{"--stats", write("negative.json", "[-1, 2]"), "--png", dir_.path(), "--charts", "Pie Chart"},
         with(drawing_failed, "chart", "Pie Chart").section(u':', 0, 0) + u':'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // Every case also asks for out.csv, and the last writes pictures into this directory, so
        // the listing before and after shows nothing was written.
        const QStringList before = files();
        const ProcessRun run = run_data_analyzer(c.arguments + QStringList{"--csv", path("out.csv")});
        EXPECT_EQ(run.status, 3);
        EXPECT_TRUE(run.err_text().startsWith(c.message)) << run.err.toStdString();
        EXPECT_EQ(files(), before) << "nothing is written";
    }
    // The last case drew nothing at all: the report's message ends the run.
    const ProcessRun pie =
        run_data_analyzer({"--stats", path("negative.json"), "--png", dir_.path(), "--charts", "Pie Chart"});
    EXPECT_TRUE(pie.err_text().endsWith(u'\n' + nothing_drawn + u'\n')) << pie.err.toStdString();
}

#ifndef Q_OS_WIN
TEST_F(BatchMode, SpecialFilesAreRefusedAtOnce)
{
    // A named pipe without a writer would block whoever opens it: the run ends at once with the window's message.
    const QString pipe = path(QStringLiteral("pipe.csv"));
    // Owner read and write only; no process ever opens it for writing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A pipe and a device share one message; a folder has its own.
    const std::pair<QString, QString> cases[] = {
        {pipe, QStringLiteral("این فایل یک فایل معمولی نیست.")},
        {QStringLiteral("/dev/zero"), QStringLiteral("این فایل یک فایل معمولی نیست.")},
        {folder, QStringLiteral("این مسیر یک پوشه است، نه فایل.")}};
    for (const auto& [input, description] : cases) {
        SCOPED_TRACE(input.toStdString());
        const ProcessRun run = run_data_analyzer({"--stats", input});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err_text(), with(load_error, "error", description) + u'\n');
    }
}
#endif

// The encoding notice comes after the count notice.
TEST_F(BatchMode, ExcelsTextFilesReadWithTheirCodePageSaid)
{
    // Excel's "CSV" on a Persian Windows: code page 1256, CR LF, quoted fields; the marks are 12, 17.5, -3, 1e3.
    const QString csv = QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/excel_cp1256.csv");
    const ProcessRun run = run_data_analyzer({"--stats", csv, "--column", "B", "--options", "17,20"});
    EXPECT_EQ(run.status, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_EQ(lines[1].section(u',', 1), QStringLiteral("4"));
    // 12 + 17.5 - 3 + 1000 = 1026.5, with four values read and one blank cell skipped.
    EXPECT_EQ(lines[2].section(u',', 1), QStringLiteral("1026.50"));
    EXPECT_EQ(run.err_text(), with(with(imported_with_blank, "n", "4"), "b", "1") + u'\n' +
                                  QStringLiteral("متن فایل با کدگذاری Windows-1256 خوانده شد.") + u'\n');
}

TEST_F(BatchMode, AFailedOutputLeavesEveryTargetAsItWasAndExitsWithFour)
{
    const QString data = write("data.json", eight_values_file);
    const QString old_csv = write("results.csv", "old results");
    const ProcessRun run =
        run_data_analyzer({"--stats", data, "--csv", old_csv, "--xlsx", path("missing/results.xlsx")});
    EXPECT_EQ(run.status, 4);
    EXPECT_TRUE(run.err_text().startsWith(xlsx_save_error)) << run.err.toStdString();
    QFile csv(old_csv);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The CSV target still holds its old text, so one failed output keeps the others from
    // replacing their targets.
    EXPECT_EQ(csv.readAll(), QByteArray("old results"));
    EXPECT_EQ(files(), QStringList({"data.json", "results.csv"})) << "no temporary file is left";

    // A directory as the CSV target is an output failure too, reported with the CSV message.
    const ProcessRun into_directory = run_data_analyzer({"--stats", data, "--csv", dir_.path()});
    EXPECT_EQ(into_directory.status, 4);
    EXPECT_TRUE(into_directory.err_text().startsWith(csv_save_error)) << into_directory.err.toStdString();
}

#ifdef Q_OS_LINUX
TEST_F(BatchMode, StandardOutputThatCannotBeWrittenExitsWithFour)
{
    const QString data = write("data.json", eight_values_file);
    // Every write to /dev/full fails, so printing the results CSV to standard output fails.
    const ProcessRun run = run_data_analyzer({"--stats", data}, Platform::unset, QStringLiteral("/dev/full"));
    EXPECT_EQ(run.status, 4);
    EXPECT_TRUE(run.err_text().startsWith(csv_save_error + QStringLiteral("standard output: ")))
        << run.err.toStdString();
}
#endif

TEST_F(BatchMode, ResultFilesHoldWhatStandardOutputHolds)
{
    const QString data = write("data.json", eight_values_file);
    // Mean, outliers and the interval, as positions 0, 13 and 21.
    const ProcessRun printed = run_data_analyzer({"--stats", data, "--options", "1,14,22"});
    ASSERT_EQ(printed.status, 0);
    const ProcessRun saved =
        run_data_analyzer({"--stats", data, "--options", "1,14,22", "--csv", path("r.csv"), "--xlsx", path("r.xlsx")},
                          Platform::x11_without_display);
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    // Naming a CSV file moves the results off standard output.
    EXPECT_EQ(saved.out, QByteArray()) << "files instead of standard output";
    QFile csv(path("r.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), printed.out);

    // openpyxl sees the same rows as Python's own CSV reader.
    const QByteArray same = run_python(QStringLiteral(R"(
import csv, sys, openpyxl
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = [row for row in csv.reader(f)]
sheet = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
def text(cell):
    if isinstance(cell.value, str): return cell.value
    decimals = len(cell.number_format.partition(".")[2])
    return "%.*f" % (decimals, cell.value)
cells = [[text(cell) for cell in row] for row in sheet.iter_rows()]
print(len(rows), rows == cells)
)"),
                                       {path("r.csv"), path("r.xlsx")});
    EXPECT_EQ(same, QByteArray("4 True\n")) << "header, mean, outliers, interval";
}

// Outliers too many for a workbook cell: both files are written, the workbook with the list on a sheet of its own.
TEST_F(BatchMode, ResultsWithAListTooLongForACellWriteBothFiles)
{
    // The first 24000 values cycle through 0 to 99; the last 4000 are 1,024,000 to 1,027,999, far
    // out, so 4000 outliers are listed.
    QByteArray values = "[";
    for (int i = 0; i < 28000; ++i)
        values += (i ? "," : "") + QByteArray::number(i < 24000 ? i % 100 : 1000000 + i);
    const QString data = write("many.json", values + "]");
    const ProcessRun saved =
        run_data_analyzer({"--stats", data, "--options", "14", "--csv", path("r.csv"), "--xlsx", path("r.xlsx")},
                          Platform::x11_without_display);
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    // Prints whether the second sheet carries the given name, the first sheet's B2 text, how many
    // values the second sheet lists, and whether the CSV cell is that list with one decimal each.
    const QByteArray read = run_python(QStringLiteral(R"(
import csv, sys, openpyxl
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = [row for row in csv.reader(f)]
book = openpyxl.load_workbook(sys.argv[2])
listed = [row[0].value for row in book.worksheets[1].iter_rows()]
print(book.sheetnames[1] == sys.argv[3], book.worksheets[0]["B2"].value, len(listed),
      rows[1][1] == "[" + ", ".join("%.1f" % v for v in listed) + "]")
)"),
                                       {path("r.csv"), path("r.xlsx"), QStringLiteral("داده‌های پرت")});
    // The first sheet's cell names the count and the sheet holding the list, while the CSV keeps
    // the whole list in its cell.
    EXPECT_EQ(
        QString::fromUtf8(read).toUcs4(),
        (QStringLiteral("True 4000 مقدار در برگهٔ «داده‌های پرت» 4000 True\n")).toUcs4());
}

TEST_F(BatchMode, TheReportHoldsEveryChartAndTheTableInWordAndPdf)
{
    // Sum 46, so mean 4.6; the middle pair 4 and 5 gives median 4.5.
    const QString data = write("ten.json", "[1, 2, 2, 3, 4, 5, 5, 6, 8, 10]");
    const ProcessRun run =
        run_data_analyzer({"--stats", data, "--docx", path("report.docx"), "--pdf", path("report.pdf"), "--charts",
                           "all", "--with-table", "--options", "1,2"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QByteArray()) << "no progress line on a pipe, no warning";
    EXPECT_EQ(run.out, QByteArray());

    // The reader script prints JSON whose paragraphs each carry a style, a text and a list of
    // pictures.
    const QJsonObject docx =
        QJsonDocument::fromJson(
            test::run_program(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(DA_SOURCE_DIR "/tests/reports/data/read_docx.py"), path("report.docx")}))
            .object();
    QStringList headings;
    int pictures = 0;
    for (const QJsonValue& paragraph : docx["paragraphs"].toArray()) {
        if (paragraph["style"].toString() == QStringLiteral("Heading 2")) headings << paragraph["text"].toString();
        pictures += int(paragraph["pictures"].toArray().size());
    }
    // The results heading first, then one heading and one picture per chart in catalogue order.
    EXPECT_EQ(headings, QStringList{results_heading} + catalogue_names);
    EXPECT_EQ(pictures, 13);
    // ensure_ascii=False keeps the Persian cells as UTF-8 for QJsonDocument to read.
    const QByteArray table = run_python(QStringLiteral(R"(
import docx, json, sys
table = docx.Document(sys.argv[1]).tables[0]
print(json.dumps([[cell.text for cell in row.cells] for row in table.rows], ensure_ascii=False))
)"),
                                        {path("report.docx")});
    const AnalysisOptions names = default_analysis_options();
    const QJsonArray expected_table = {QJsonArray{QStringLiteral("نام"), QStringLiteral("مقدار")},
                                       QJsonArray{names[0].first, "4.60"}, QJsonArray{names[1].first, "4.50"}};
    EXPECT_EQ(QJsonDocument::fromJson(table).array(), expected_table);

    // The PDF's text layer must hold the Persian as base letters, not shaped glyph forms, so it
    // can be searched and copied.
    const QString text = da::testing::pdf_text_layer(path("report.pdf"));
    for (const QString& name : catalogue_names)
        EXPECT_TRUE(text.contains(name)) << name.toStdString();
    // The Persian texts as their letters in reading order, the data list in its order.
    EXPECT_FALSE(da::testing::has_presentation_forms(text)) << text.toStdString();
    const QStringList persian = {QStringLiteral("نمودارهای تحلیل داده"),
                                 QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:"),
                                 QStringLiteral("داده‌ها"),
                                 results_heading,
                                 QStringLiteral("نام"),
                                 QStringLiteral("مقدار"),
                                 names[0].first,
                                 names[1].first,
                                 QStringLiteral("[1.0, 2.0, 2.0, 3.0, 4.0, 5.0, 5.0, 6.0, 8.0, 10.0]")};
    EXPECT_EQ(da::testing::texts_not_found(text, persian), QStringList()) << text.toStdString();
}

TEST_F(BatchMode, PicturesAreNamedAfterTheirCharts)
{
    // The negative value makes the pie fail while the other charts draw.
    const QString data = write("data.json", "[-1, 2, 3, 5]");
    QDir(dir_.path()).mkdir("pictures");
    const QString pictures = path("pictures");
    const ProcessRun run = run_data_analyzer(
        {"--stats", data, "--png", pictures, "--svg", pictures, "--charts", "Pie Chart,Violin Plot,Boxplot,Q-Q Plot"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // A pie cannot show a negative value; the others are written.
    const QStringList lines = run.err_text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(with(drawing_failed, "chart", "Pie Chart").section(u':', 0, 0) + u':'));
    EXPECT_EQ(QDir(pictures).entryList(QDir::Files, QDir::Name),
              QStringList({"Boxplot.png", "Boxplot.svg", "Q-Q Plot.png", "Q-Q Plot.svg", "Violin Plot.png",
                           "Violin Plot.svg"}));

    // Python's zlib inflates every picture, whose pixels per metre are 300 dpi; the drawings carry their titles.
    const QByteArray read = run_python(QStringLiteral(R"(
import struct, sys, zlib
import xml.etree.ElementTree as ET
def png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, info = 8, b"", {}
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR": width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        if kind == b"pHYs": info["ppm"] = struct.unpack(">II", body[:8])
        if kind == b"IDAT": idat += body
        pos += 12 + size
    channels = {2: 3, 6: 4}[colour]
    assert len(zlib.decompress(idat)) == height * (1 + width * channels * depth // 8)
    return "%s %dx%d" % (info["ppm"][0], width, height)
def title(path):
    return ET.parse(path).getroot().find("{http://www.w3.org/2000/svg}title").text
for name in sys.argv[2:]:
    print(png("%s/%s.png" % (sys.argv[1], name)), title("%s/%s.svg" % (sys.argv[1], name)))
)"),
                                       {pictures, "Boxplot", "Violin Plot", "Q-Q Plot"});
    // 5 x 4 inches at 300 dpi, cropped to what is drawn plus a margin: about 1500 x 1200 pixels.
    const QStringList pictures_read = QString::fromUtf8(read).split(u'\n', Qt::SkipEmptyParts);
    const QStringList names{"Boxplot", "Violin Plot", "Q-Q Plot"};
    ASSERT_EQ(pictures_read.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QStringList fields = pictures_read[i].split(u' ');
        // 300 dots per inch over 0.0254 m per inch is 11811 pixels per metre.
        EXPECT_EQ(fields[0], "11811");
        const QStringList size = fields[1].split(u'x');
        // 5 × 300 = 1500 and 4 × 300 = 1200, with room for the crop.
        EXPECT_NEAR(size[0].toInt(), 1500, 100);
        EXPECT_NEAR(size[1].toInt(), 1200, 100);
        EXPECT_EQ(fields.mid(2).join(u' '), names[i]);
    }
}

TEST(BatchHelp, ListsEveryOptionWithAnExampleAndTheExitStatuses)
{
    const ProcessRun run = run_data_analyzer({"--help"}, Platform::x11_without_display);
    EXPECT_EQ(run.status, 0);
    const QString help = QString::fromUtf8(run.out);
    // Every option's description starts in one column, clear of the longest names, and its lines and its example
    // stay in that column.
    const QStringList lines = help.split(u'\n');
    // Set by the first option found; every later description must start in the same column.
    qsizetype column = -1;
    for (const char* option :
         {"-h, --help", "-v, --version", "--stats FILE", "--sheet NAME", "--column LETTER", "--options LIST",
          "--csv OUT", "--xlsx OUT", "--docx OUT", "--pdf OUT", "--png DIR", "--svg DIR", "--charts LIST",
          "--with-table", "--columns LIST", "--group COLUMN", "--frequencies COLUMN"}) {
        SCOPED_TRACE(option);
        const qsizetype at = lines.indexOf(
            QRegularExpression(QStringLiteral("^  ") + QRegularExpression::escape(option) + QStringLiteral(" .*")));
        ASSERT_GE(at, 0);
        const QString& line = lines[at];
        // The description starts at the first non-space after the name: "  --stats FILE" is 14
        // characters, so it must start at 16 or later.
        const qsizetype description =
            line.indexOf(QRegularExpression(QStringLiteral("\\S")), 2 + qsizetype(strlen(option)));
        EXPECT_GE(description, 2 + qsizetype(strlen(option)) + 2) << line.toStdString();
        if (column < 0) column = description;
        EXPECT_EQ(description, column) << line.toStdString();
        // Walks the description's continuation lines, stopping at the example line or at the first
        // line not indented to the column.
        qsizetype next = at + 1;
        while (next < lines.size() && lines[next].startsWith(QString(column, u' ')) &&
               !lines[next].mid(column).startsWith(QStringLiteral("e.g. ")))
            ++next;
        // Only the long options need an example; "-h, --help" and "-v, --version" begin with a
        // single dash.
        if (std::string_view(option).starts_with("--")) {
            ASSERT_LT(next, lines.size());
            EXPECT_TRUE(lines[next].startsWith(QString(column, u' ') + QStringLiteral("e.g. ")))
                << lines[next].toStdString();
        }
        // Lines from the option's first line up to its example stay within 100 characters.
        for (qsizetype i = at; i < next; ++i)
            EXPECT_LE(lines[i].size(), 100) << lines[i].toStdString();
    }
    // The statuses the tests expect: 2 for the command line, 3 for the input, 4 for an output.
    for (const char* status : {"2 wrong command line", "3 the input file", "4 an output"})
        EXPECT_TRUE(help.contains(QLatin1String(status))) << status;
    EXPECT_TRUE(help.contains(catalogue_names.join(", ")));
}

} // namespace
} // namespace da
