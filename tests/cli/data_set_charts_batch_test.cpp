// The charts of several columns and the frequency table from the command line: --columns with --charts, --png and
// --svg, and --frequencies, read back by Python (pandas, openpyxl, python-docx) and pdftotext.

#include "batch_support.h"
#include "data_set_batch_support.h"
#include "support/pdf_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace da {
namespace {

using test::Platform;
using test::ProcessRun;
using test::run_data_analyzer;
using test::run_python;

using test::class_workbook;
using test::expect_refused;
using test::RefusedRun;
using DataSetChartsBatch = test::DataSetBatchFixture;

// Grouped charts of two variables: Histogram and Q-Q Plot get one figure per variable and group,
// the other three charts one per variable. With the workbook's two groups that is 3 × 2 + 2 × 2 ×
// 2 = 14 figures, each saved as a PNG and an SVG and placed in the report after the table.
TEST_F(DataSetChartsBatch, ChartsByGroupArePicturesOfTheirOwnAndFollowTheTableInTheReport)
{
    // Both --png and --svg point at this one directory, so each figure leaves a .png and a .svg
    // side by side. The Python check lists them together.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("p"));
    const ProcessRun run = run_data_analyzer({"--stats", class_workbook, "--columns", u"قد,D"_qs, "--group",
                                              u"جنسیت"_qs, "--charts", "all", "--options", "1", "--png", path("p"),
                                              "--svg", path("p"), "--docx", path("r.docx"), "--pdf", path("r.pdf")});
    // Two variables are asked for by header (قد) and by column letter (D). The script names them
    // قد and وزن, so D has to resolve to وزن for the file names to match.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // With report files asked for, nothing is printed on standard output.
    EXPECT_EQ(run.out, QByteArray());

    // The figures expected of the workbook as pandas reads it: the groups in order of first appearance.
    const QByteArray read = run_python(QStringLiteral(R"(
import docx, os, sys, pandas
frame = pandas.read_excel(sys.argv[1])
groups = list(dict.fromkeys(frame["جنسیت"].dropna()))
names = ["قد", "وزن"]
figures = []
for chart in ["Boxplot", "Violin Plot", "Histogram", "Mean and 95% CI", "Q-Q Plot"]:
    for name in names:
        if chart in ("Histogram", "Q-Q Plot"):
            figures += ["%s - %s - %s" % (chart, name, g) for g in groups]
        else:
            figures.append("%s - %s" % (chart, name))
files = sorted(os.listdir(sys.argv[2]))
expected_files = sorted([f + ".png" for f in figures] + [f + ".svg" for f in figures])
pngs = all(open(os.path.join(sys.argv[2], f + ".png"), "rb").read(8) == b"\x89PNG\r\n\x1a\n" for f in figures)
svgs = all(b"<svg" in open(os.path.join(sys.argv[2], f + ".svg"), "rb").read() for f in figures)
document = docx.Document(sys.argv[3])
body = [child.tag.rpartition("}")[2] for child in document.element.body]
headings = [p.text for p in document.paragraphs if p.style.name == "Heading 2"]
print(files == expected_files, pngs, svgs, headings == figures, len(document.inline_shapes) == len(figures),
      body.index("tbl") < len(body) and len(document.tables), len(figures))
)"),
                                       {class_workbook, path("p"), path("r.docx")});
    // The sixth value is len(document.tables), reached only when a table exists in the body;
    // body.index raises otherwise and the script prints nothing. The 14 is the figure count worked
    // out above, and it is also the number of Heading 2 paragraphs and of inline pictures.
    EXPECT_EQ(read, QByteArray("True True True True True 1 14\n"));
    // Only the Latin chart names are looked for in the PDF's text here, one per chart kind.
    const QString pdf = QString::fromUtf8(test::run_program("pdftotext", {"-enc", "UTF-8", path("r.pdf"), "-"}));
    for (const char* text : {"Boxplot", "Violin Plot", "Mean and 95% CI", "Q-Q Plot", "Histogram"})
        EXPECT_TRUE(pdf.contains(QLatin1String(text))) << text;
}

// Group names become file names: characters a Windows name refuses are replaced, an over-long name
// is cut, and a group whose Q-Q plot fails is reported on standard error instead of leaving a
// file.
TEST_F(DataSetChartsBatch, FileNamesHoldOnlyWhatEverySystemAcceptsAndAFigureThatCannotBeDrawnIsSaid)
{
    // Groups named with characters no Windows file name holds, one of a single value (its Q-Q plot cannot be
    // drawn), and one of 150 Persian letters (300 bytes, past what a name should take).
    ASSERT_TRUE(QDir(dir_.path()).mkdir("p"));
    // The workbook gives a/b three values, x:"y" two, "ماه؟ | z" one and the long name two. The
    // script's own output is not checked.
    run_python(QStringLiteral(R"(
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.append(["گروه", "n"])
rows = [("a/b", 1), ("a/b", 2), ("a/b", 4), ('x:"y"', 3), ('x:"y"', 5), ("ماه؟ | z", 7), ("ب" * 150, 2),
        ("ب" * 150, 9)]
for row in rows:
    sheet.append(list(row))
book.save(sys.argv[1])
)"),
               {path("groups.xlsx")});
    const ProcessRun run = run_data_analyzer({"--stats", path("groups.xlsx"), "--columns", "n", "--group", u"گروه"_qs,
                                              "--charts", "Histogram,Q-Q Plot", "--png", path("p")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Exactly two notice lines are expected. Only the first, the failed Q-Q plot of the one-value
    // group, is checked by its start, since the reason after the colon may vary.
    const QStringList notices = run.err_text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(notices.size(), 2) << run.err.toStdString();
    EXPECT_TRUE(notices[0].startsWith(u"خطا در رسم نمودار Q-Q Plot - n - ماه؟ | z: "_qs)) << run.err.toStdString();

    // These are the same 150 letters the script wrote as the long group's name.
    const QString long_group = QString(150, QChar(0x628));
    // 200 bytes of UTF-8 at most: the name cut after whole letters, then "…" (3 bytes).
    const auto cut = [&](const QString& chart) {
        const QString start = chart + u" - n - "_qs;
        // 197 leaves room for the 3-byte "…", and each letter takes 2 bytes in UTF-8; integer
        // division rounds down to whole letters. "Histogram - n - " is 16 bytes, so 90 letters
        // fit, for 199 bytes. "Q-Q Plot - n - " is 15 bytes, so 91 fit, for exactly 200. ".png"
        // comes after this limit.
        const qsizetype letters = (197 - start.toUtf8().size()) / 2;
        return start + long_group.left(letters) + u'…';
    };
    QStringList expected;
    for (const QString& chart : {u"Histogram"_qs, u"Q-Q Plot"_qs}) {
        // "/" becomes "_", and each of ":", '"' and '"' in x:"y" becomes "_", giving x__y_.
        expected << chart + u" - n - a_b.png"_qs << chart + u" - n - x__y_.png"_qs << cut(chart) + u".png"_qs;
    }
    // The one-value group has only its Histogram; its Q-Q plot is the figure reported as not
    // drawn. "|" is replaced but the Arabic question mark is kept.
    expected << u"Histogram - n - ماه؟ _ z.png"_qs;
    // Sorting puts the expected names in the same name order the directory listing uses, so the
    // two lists compare entry by entry.
    expected.sort();
    EXPECT_EQ(QDir(path("p")).entryList(QDir::Files, QDir::Name), expected);
}

// Without --group, Boxplot and Mean and 95% CI draw both variables in one picture each. The Q-Q
// plot still takes one picture per variable.
TEST_F(DataSetChartsBatch, WithoutAGroupTheVariablesStandSideBySide)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("p"));
    const ProcessRun run = run_data_analyzer({"--stats", class_workbook, "--columns", "all", "--charts",
                                              "Mean and 95% CI,Boxplot,Q-Q Plot", "--png", path("p")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Other notices, such as the count of non-numeric cells, may appear. Only a failed figure
    // would mention نمودار.
    EXPECT_FALSE(run.err_text().contains(u"نمودار"_qs)) << "every figure is drawn: " << run.err.toStdString();
    EXPECT_EQ(QDir(path("p")).entryList(QDir::Files, QDir::Name),
              (QStringList{"Boxplot.png", "Mean and 95% CI.png", u"Q-Q Plot - قد.png"_qs, u"Q-Q Plot - وزن.png"_qs}));
}

TEST_F(DataSetChartsBatch, FrequencyTablesCountAsPandasDoesInEveryOutput)
{
    // pandas' value_counts of the cells as the program reads them: numbers by their shortest round-trip text (what
    // Python's repr gives), texts trimmed, empty cells missing; the sums and shares from the counts.
    const QString check = QStringLiteral(R"(
import csv, sys
from decimal import Decimal, ROUND_HALF_EVEN
import pandas
frame = pandas.read_excel(sys.argv[1], dtype=object)
column = frame[sys.argv[2]]
def key(v):
    return repr(float(v)) if isinstance(v, (int, float)) else str(v).strip()
counts = column.dropna().map(key).value_counts()
missing = int(column.isna().sum())
total = len(column)
with open(sys.argv[3], newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
def share(count, of):
    return str((Decimal(count) * 100 / Decimal(of)).quantize(Decimal("0.1"), rounding=ROUND_HALF_EVEN))
body = [r for r in rows[1:] if r[0] not in ("گمشده", "جمع")]
ok = rows[0] == ["مقدار", "فراوانی", "درصد", "درصد معتبر", "درصد تجمعی"]
ok = ok and sorted((r[0], int(r[1])) for r in body) == sorted(counts.items())
ok = ok and all(r[2] == share(int(r[1]), total) and r[3] == share(int(r[1]), total - missing) for r in body)
running = 0
for r in body:
    running += int(r[1])
    ok = ok and r[4] == share(running, total - missing)
tail = [r for r in rows if r[0] in ("گمشده", "جمع")]
expected_tail = ([["گمشده", str(missing), share(missing, total)]] if missing else []) + [["جمع", str(total), "100.0"]]
print(ok, [r[:3] for r in tail] == expected_tail)
)");
    // The column is asked for once by header and twice by letter. The letter C is the قد column
    // and A is the نام column.
    const struct
    {
        QString column;
        QByteArray counted; // what the check prints
    } cases[] = {{u"جنسیت"_qs, "True True\n"}, {"C", "True True\n"}, {"A", "True True\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        const ProcessRun run =
            run_data_analyzer({"--stats", class_workbook, "--frequencies", c.column}, Platform::x11_without_display);
        // Each case writes the table to out.csv, truncating the last case's file, so the script
        // can read the program's table from a file.
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("\r\n"));
        QFile out(path("out.csv"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(run.out);
        out.close();
        // pandas reads by header, so a letter is turned back into the header it names.
        const QString header = c.column == "C" ? u"قد"_qs : c.column == "A" ? u"نام"_qs : c.column;
        // Percentages are rounded half-even to one decimal. For example, 2 of 5 gives 40.0. The
        // valid and cumulative shares exclude missing cells from the total.
        EXPECT_EQ(run_python(check, {class_workbook, header, path("out.csv")}), c.counted);
    }

    // The files hold the same table: the CSV its bytes, the workbook its cells, the report its heading, the column's
    // name and the table.
    const QStringList asked = {"--stats", class_workbook, "--frequencies", u"جنسیت"_qs};
    // The plain run is kept for two uses: its bytes are compared with the saved CSV, and its
    // Persian cells are listed for the PDF check.
    const ProcessRun printed = run_data_analyzer(asked, Platform::x11_without_display);
    const ProcessRun saved = run_data_analyzer(asked + QStringList{"--csv", path("f.csv"), "--xlsx", path("f.xlsx"),
                                                                   "--docx", path("f.docx"), "--pdf", path("f.pdf")});
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.out, QByteArray());
    QFile csv(path("f.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), printed.out);
    const QByteArray read = run_python(QStringLiteral(R"(
import csv, docx, sys, openpyxl
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = [row for row in csv.reader(f)]
sheet = openpyxl.load_workbook(sys.argv[2]).active
def text(cell):
    if cell.value is None: return ""
    if isinstance(cell.value, str): return cell.value
    decimals = len(cell.number_format.partition(".")[2])
    return "%.*f" % (decimals, cell.value)
cells = [[text(cell) for cell in row] for row in sheet.iter_rows()]
document = docx.Document(sys.argv[3])
table = [[cell.text for cell in row.cells] for row in document.tables[0].rows]
paragraphs = [(p.style.name, p.text) for p in document.paragraphs if p.text]
print(rows == cells, table == rows, paragraphs[0] == ("Heading 1", "جدول فراوانی"),
      paragraphs[2] == ("Heading 2", "جنسیت"), len(rows))
)"),
                                       {path("f.csv"), path("f.xlsx"), path("f.docx")});
    // The five rows are the header, the two groups, the missing row for the column's two empty
    // cells, and the total. paragraphs[2] is the column's heading; the second non-empty paragraph
    // is not checked.
    EXPECT_EQ(read, QByteArray("True True True True 5\n"));
    const QString pdf = da::testing::pdf_text_layer(path("f.pdf"));
    EXPECT_TRUE(pdf.contains(u"100.0"_qs));
    // Every Persian text of the report as its letters in reading order: the headings and every cell of the table.
    EXPECT_FALSE(da::testing::has_presentation_forms(pdf)) << pdf.toStdString();
    QStringList persian = {u"جدول فراوانی"_qs, u"جنسیت"_qs};
    // Every right-to-left cell of the printed table must be found in the PDF. Numbers and empty
    // cells are not right to left, so they drop out.
    for (const QString& line : QString::fromUtf8(printed.out).split(u"\r\n"_qs, Qt::SkipEmptyParts)) {
        for (const QString& cell : line.split(u','))
            if (cell.isRightToLeft()) persian << cell;
    }
    EXPECT_EQ(da::testing::texts_not_found(pdf, persian), QStringList()) << pdf.toStdString();
}

// The frequency table's one chart is a bar per distinct value. It is saved as a picture and, in
// the report, placed after the table.
TEST_F(DataSetChartsBatch, TheBarChartOfCountsIsAPictureAndFollowsTheFrequencyTableInTheReport)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("p"));
    const ProcessRun run =
        run_data_analyzer({"--stats", class_workbook, "--frequencies", u"جنسیت"_qs, "--charts", "Bar Chart of Counts",
                           "--png", path("p"), "--svg", path("p"), "--docx", path("r.docx"), "--pdf", path("r.pdf")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray());

    // The bars are the distinct values pandas counts; the report holds the table, then the chart's section.
    const QByteArray read = run_python(QStringLiteral(R"(
import docx, os, sys, pandas
from docx.oxml.ns import qn
from docx.text.paragraph import Paragraph
counts = pandas.read_excel(sys.argv[1])["جنسیت"].value_counts()
name = "Bar Chart of Counts - جنسیت"
files = sorted(os.listdir(sys.argv[2]))
png = open(os.path.join(sys.argv[2], name + ".png"), "rb").read(8) == b"\x89PNG\r\n\x1a\n"
svg = b"<svg" in open(os.path.join(sys.argv[2], name + ".svg"), "rb").read()
document = docx.Document(sys.argv[3])
body = [child for child in document.element.body]
table_at = [i for i, child in enumerate(body) if child.tag == qn("w:tbl")]
headings = [i for i, child in enumerate(body) if child.tag == qn("w:p") and Paragraph(child, document).text == name]
rows = len(document.tables[0].rows) - 3  # heading, missing and total rows
print(files == [name + ".png", name + ".svg"], png, svg, len(document.inline_shapes),
      len(table_at) == 1 and len(headings) == 1 and table_at[0] < headings[0], rows == len(counts))
)"),
                                       {class_workbook, path("p"), path("r.docx")});
    // The fourth value is one inline picture in the report. The last check compares the table's
    // body rows with pandas' distinct values; the three rows left out are the header, missing and
    // total rows.
    EXPECT_EQ(read, QByteArray("True True True 1 True True\n"));
    const QString pdf = QString::fromUtf8(test::run_program("pdftotext", {"-enc", "UTF-8", path("r.pdf"), "-"}));
    EXPECT_TRUE(pdf.contains(u"Bar Chart of Counts"_qs));

    // "all" is that one chart.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("q"));
    // Column B is named here by letter, yet the expected file is named after its header.
    const ProcessRun all =
        run_data_analyzer({"--stats", class_workbook, "--frequencies", "B", "--charts", "all", "--png", path("q")});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    EXPECT_EQ(QDir(path("q")).entryList(QDir::Files), QStringList{u"Bar Chart of Counts - جنسیت.png"_qs});
}

// Usage errors exit with status 2 and print nothing on standard output; the expected messages are
// matched by their start.
TEST_F(DataSetChartsBatch, WrongRequestsExitWithTheirStatusAndMessage)
{
    const RefusedRun cases[] = {
        {{"--stats", class_workbook, "--columns", "C", "--png", path(".")}, 2, "data-analyzer: --png and --svg need"},
        {{"--stats", class_workbook, "--columns", "C", "--charts", "Boxplot"}, 2, "data-analyzer: --charts goes with"},
        {{"--stats", class_workbook, "--frequencies", u"طول"_qs}, 2, u"ستونی به نام «طول» در برگه نیست."_qs},
        {{"--stats", class_workbook, "--frequencies", "B", "--columns", "C"}, 2, "data-analyzer: --frequencies does"},
        {{"--stats", class_workbook, "--frequencies", "B", "--options", "1"}, 2, "data-analyzer: --options does"},
        {{"--stats", class_workbook, "--frequencies", "B", "--charts", "Histogram", "--docx", path("r.docx")},
         2,
         "data-analyzer: unknown chart 'Histogram'; with --frequencies the chart is Bar Chart of Counts"},
        {{"--stats", class_workbook, "--frequencies", "B", "--png", path(".")},
         2,
         "data-analyzer: --png and --svg need"},
        {{"--stats", class_workbook, "--frequencies", "B", "--charts", "all"}, 2, "data-analyzer: --charts goes with"},
    };
    expect_refused(cases);
    // The refused Histogram request also named a report, and refusing it must leave no report file
    // behind.
    EXPECT_FALSE(QFile::exists(path("r.docx")));
}

} // namespace
} // namespace da
