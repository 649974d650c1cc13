// What the command line writes, and only that: a full disk never turns a saved file into an empty one, no output
// goes through a link onto the input or a file elsewhere, the number of figures of a run is bounded, and names that
// a file system would blur stay readable. The inputs are written by Python's csv module.

#include "batch_support.h"

#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace da {
namespace {

using test::ProcessRun;
using test::run_data_analyzer;
using test::run_python;

const QString disk_full = QStringLiteral("جای خالی دیسک تمام شده است.");
// The refusal of too many figures, in two pieces for the line length.
const QString too_many_figures =
    QStringLiteral("{n} نمودار ساخته می‌شود؛ ") +
    QStringLiteral("بیش از 1000 نمودار در یک اجرا ساخته نمی‌شود.");

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A sheet of `variables` columns of numbers (x1, x2, ...) after a group column "گروه" of `groups` groups, `rows`
// rows, written by Python's csv module as a spreadsheet program exports it.
void write_sheet(const QString& path, int variables, int groups, int rows)
{
    run_python(QStringLiteral(R"(
import csv, sys
variables, groups, rows = (int(a) for a in sys.argv[2:5])
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    out = csv.writer(f)
    out.writerow(["گروه"] + ["x%d" % (v + 1) for v in range(variables)])
    for r in range(rows):
        out.writerow(["گروه %d" % (r % groups)] + [(r * 7 + v * 3) % 23 + r / 10 for v in range(variables)])
)"),
               {path, QString::number(variables), QString::number(groups), QString::number(rows)});
    ASSERT_TRUE(QFileInfo(path).isFile());
}

class OutputSafety : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(OutputSafety, AFullDiskLeavesEveryPreviousFileAsItWasAndExitsWithFour)
{
    const QString sheet = path("g100.csv");
    write_sheet(sheet, 3, 100, 600);
    testing::FullDisk disk;
    QTemporaryDir fallback;
    const QString full = disk.available() ? disk.path() : fallback.path();
    const QString previous = QDir(full).filePath("one.csv");
    put(previous, "previous results");
    if (disk.available()) disk.fill();
    const QStringList before = listing(full);
    // With no disk to fill, every write of the program past its first byte fails as on a full disk.
    const std::unique_ptr<testing::FileSizeLimit> limit =
        disk.available() ? nullptr : std::make_unique<testing::FileSizeLimit>(1);

    const QStringList runs[] = {
        {"--stats", sheet, "--column", "B", "--options", "1", "--csv", previous},
        {"--stats", sheet, "--columns", "all", "--csv", previous},
        {"--stats", sheet, "--columns", "all", "--xlsx", previous},
        {"--stats", sheet, "--frequencies", u"گروه"_qs, "--csv", previous},
        // Megabytes: a report of a hundred pictures.
        {"--stats", sheet, "--columns", "all", "--group", u"گروه"_qs, "--charts", "Histogram", "--docx", previous},
    };
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ProcessRun run = run_data_analyzer(arguments);
        EXPECT_EQ(run.status, 4) << run.err.toStdString();
        EXPECT_TRUE(run.err_text().contains(QStringLiteral("one.csv"))) << run.err.toStdString();
        if (disk.available()) {
            EXPECT_TRUE(run.err_text().contains(disk_full)) << run.err.toStdString();
        }
        EXPECT_EQ(contents(previous), "previous results");
        EXPECT_EQ(listing(full), before) << "no temporary file is left";
    }
}

// Each output that cannot be written says why in Persian, with the system's own text on the line after it.
TEST_F(OutputSafety, EveryOutputSaysWhyItCouldNotBeWritten)
{
    const QString sheet = path("g.csv");
    write_sheet(sheet, 2, 3, 30);
    testing::FullDisk disk;
    const bool read_only = disk.available() && disk.make_read_only();
    struct Case
    {
        QString place;
        QString persian;
        QString system;
    };
    std::vector<Case> cases = {{path("missing"),
                                QStringLiteral("چنین فایل یا پوشه‌ای وجود ندارد."),
                                QStringLiteral("No such file or directory")}};
    if (read_only)
        cases.push_back({disk.path(), QStringLiteral("این دیسک فقط‌خواندنی است."),
                         QStringLiteral("Read-only file system")});
    const std::pair<const char*, QString> outputs[] = {
        {"--csv", "one.csv"}, {"--xlsx", "one.xlsx"}, {"--docx", "one.docx"}, {"--pdf", "one.pdf"}, {"--png", ""}};
    for (const Case& c : cases) {
        for (const auto& [option, name] : outputs) {
            SCOPED_TRACE(std::string(option) + " into " + c.place.toStdString());
            QStringList arguments{"--stats", sheet, "--columns", "all", "--group", u"گروه"_qs};
            if (std::string_view(option) != "--csv" && std::string_view(option) != "--xlsx")
                arguments << "--charts"
                          << "Boxplot";
            arguments << QString::fromLatin1(option) << (name.isEmpty() ? c.place : QDir(c.place).filePath(name));
            const ProcessRun run = run_data_analyzer(arguments);
            EXPECT_EQ(run.status, 4) << run.err.toStdString();
            const QStringList lines = run.err_text().split(u'\n', Qt::SkipEmptyParts);
            ASSERT_GE(lines.size(), 2) << run.err.toStdString();
            EXPECT_TRUE(lines[lines.size() - 2].endsWith(c.persian)) << run.err.toStdString();
            EXPECT_EQ(lines.back(), c.system);
        }
    }
    if (!read_only) GTEST_SKIP() << "no read-only file system could be mounted here; the missing folder was checked";
}

#ifndef Q_OS_WIN
// Links in the picture folder to the input and to a file outside it are replaced by the pictures themselves; a
// hard link to the input is refused, as any output naming the input is.
TEST_F(OutputSafety, PicturesReplaceLinksAtTheirNamesAndNeverWriteOntoTheInput)
{
    ASSERT_TRUE(QDir(dir_.path()).mkpath("sv"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath("pl"));
    QTemporaryDir outside;
    const QString input = path("sv/in.csv");
    write_sheet(input, 2, 2, 12);
    const QByteArray input_bytes = contents(input);
    put(outside.filePath("elsewhere.txt"), "someone else's file");
    const auto link = [&](const QString& target, const QString& name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()), 0);
    };
    link("../sv/in.csv", "pl/Histogram.png");
    link("../sv/in.csv", "pl/Boxplot.svg");
    link(outside.filePath("elsewhere.txt"), "pl/Q-Q Plot.png");
    link("../sv/in.csv", "pl/Boxplot - x1.png");
    link(outside.filePath("elsewhere.txt"), "pl/Histogram - x2 - گروه 1.svg");

    const QStringList runs[] = {
        {"--stats", input, "--column", "B", "--charts", "Histogram,Boxplot,Q-Q Plot", "--png", path("pl"), "--svg",
         path("pl")},
        {"--stats", input, "--columns", "x1,x2", "--group", u"گروه"_qs, "--charts", "Boxplot,Histogram", "--png",
         path("pl"), "--svg", path("pl")},
    };
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ProcessRun run = run_data_analyzer(arguments);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
    }
    EXPECT_EQ(contents(input), input_bytes);
    EXPECT_EQ(contents(outside.filePath("elsewhere.txt")), "someone else's file");
    for (const char* name : {"Histogram.png", "Q-Q Plot.png", "Boxplot - x1.png"}) {
        EXPECT_FALSE(QFileInfo(path("pl/") + name).isSymLink()) << name;
        EXPECT_TRUE(contents(path("pl/") + name).startsWith("\x89PNG")) << name;
    }
    for (const QString& name : {u"Boxplot.svg"_qs, u"Histogram - x2 - گروه 1.svg"_qs}) {
        EXPECT_FALSE(QFileInfo(path("pl/") + name).isSymLink()) << name.toStdString();
        EXPECT_TRUE(contents(path("pl/") + name).contains("<svg")) << name.toStdString();
    }

    ASSERT_TRUE(QFile::remove(path("pl/Histogram.png")));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(path("pl/Histogram.png")).constData()), 0);
    const QStringList before = listing(path("pl"));
    const ProcessRun hard = run_data_analyzer(runs[0]);
    EXPECT_EQ(hard.status, 2);
    EXPECT_TRUE(hard.err_text().contains(QStringLiteral("--png names the input file"))) << hard.err.toStdString();
    EXPECT_EQ(contents(input), input_bytes);
    EXPECT_EQ(listing(path("pl")), before);
}
#endif

TEST_F(OutputSafety, MoreThanAThousandFiguresAreRefusedBeforeAnyIsDrawn)
{
    const QString sheet = path("wide.csv");
    write_sheet(sheet, 11, 100, 300);
    ASSERT_TRUE(QDir(dir_.path()).mkpath("p"));
    const ProcessRun run = run_data_analyzer({"--stats", sheet, "--columns", "all", "--group", u"گروه"_qs, "--charts",
                                              "Histogram", "--png", path("p"), "--docx", path("r.docx")});
    EXPECT_EQ(run.status, 2);
    const QString first_line = run.err_text().section(u'\n', 0, 0);
    EXPECT_EQ(first_line, QString(too_many_figures).replace(QStringLiteral("{n}"), QStringLiteral("1100")));
    EXPECT_TRUE(run.err_text().section(u'\n', 1).contains(QStringLiteral("--charts"))) << run.err.toStdString();
    EXPECT_EQ(listing(dir_.path()), (QStringList{"p", "wide.csv"}));
    EXPECT_EQ(listing(path("p")), QStringList());
}

// Names a file name would lose or blur ("." and "..", a trailing dot) keep them in parentheses, each distinct.
TEST_F(OutputSafety, NamesWithDotsKeepReadableDistinctFileNames)
{
    run_python(QStringLiteral(R"(
import csv, sys
with open(sys.argv[1], "w", newline="", encoding="utf-8") as f:
    out = csv.writer(f)
    out.writerow(["گروه", "n", "v."])
    for group in [".", "..", "a.", "a"]:
        for value in (1, 2, 4):
            out.writerow([group, value, value * 2])
)"),
               {path("dots.csv")});
    ASSERT_TRUE(QDir(dir_.path()).mkpath("p"));
    const ProcessRun run = run_data_analyzer({"--stats", path("dots.csv"), "--columns", "all", "--group", u"گروه"_qs,
                                              "--charts", "Histogram", "--png", path("p")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList expected;
    for (const QString& variable : {u"n"_qs, u"(v.)"_qs})
        for (const QString& group : {u"(.)"_qs, u"(..)"_qs, u"(a.)"_qs, u"a"_qs})
            expected << u"Histogram - %1 - %2.png"_qs.arg(variable, group);
    expected.sort();
    EXPECT_EQ(QDir(path("p")).entryList(QDir::Files, QDir::Name), expected);
}

} // namespace
} // namespace da
