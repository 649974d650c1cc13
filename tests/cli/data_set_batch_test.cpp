// The several-variables table from the command line: --columns and --group, the table on standard output and in
// the files, read back by Python's csv module, openpyxl, python-docx and pdftotext.

#include "batch_support.h"
#include "data_set_batch_support.h"
#include "support/pdf_text.h"

#include <QFile>
#include <QJsonArray>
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
// pandas' and scipy's figures of each variable and group of the class workbook.
const QString class_figures = QStringLiteral(DA_SOURCE_DIR "/tests/import/data/data_set/class_expected.txt");

using DataSetBatch = test::DataSetBatchFixture;

TEST_F(DataSetBatch, ColumnsByGroupGoToStandardOutputAndEveryFileAlike)
{
    const QStringList asked = {"--stats", class_workbook, "--columns", u"قد,D"_qs,
                               "--group", u"جنسیت"_qs,    "--options", "1,17,22"};
    const ProcessRun printed = run_data_analyzer(asked, Platform::x11_without_display);
    ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
    EXPECT_EQ(printed.err_text(), u"قد: 1 خانهٔ غیرعددی\n2 سطر بدون گروه کنار گذاشته شد.\n"_qs);
    const ProcessRun saved = run_data_analyzer(asked + QStringList{"--csv", path("t.csv"), "--xlsx", path("t.xlsx"),
                                                                   "--docx", path("t.docx"), "--pdf", path("t.pdf")});
    ASSERT_EQ(saved.status, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.out, QByteArray());
    QFile csv(path("t.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), printed.out);
    EXPECT_TRUE(printed.out.startsWith(u"شاخص,گروه,قد,وزن\r\n"_qs.toUtf8()));

    // Python's csv module, openpyxl and python-docx see the same table; the workbook's numbers are pandas' own
    // figures at full precision (the means are exact, as far as the workbook's 16 digits keep them), shown with the
    // table's decimals; its sheet reads right to left.
    const QByteArray read =
        run_python(QStringLiteral(R"(
import csv, docx, math, sys, openpyxl
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = [row for row in csv.reader(f)]
expected = {}
for line in open(sys.argv[5], encoding="utf-8"):
    if line.startswith("#"): continue
    variable, group, name, value = line.rstrip("\n").split("\t")
    expected[(variable, group, name)] = value
book = openpyxl.load_workbook(sys.argv[2])
sheet = book["نتایج"]
def text(cell):
    if isinstance(cell.value, str): return cell.value
    decimals = len(cell.number_format.partition(".")[2])
    return "%.*f" % (decimals, cell.value)
cells = [[text(cell) for cell in row] for row in sheet.iter_rows()]
# libxlsxwriter writes 16 significant digits: a double may come back one unit in the last place away.
means = [math.isclose(sheet.cell(row=r, column=c).value, float(expected[(v, g, "mean")]), rel_tol=3e-16, abs_tol=0)
         for r, g in ((2, "پسر"), (3, "دختر")) for c, v in ((3, "قد"), (4, "وزن"))]
document = docx.Document(sys.argv[3])
table = [[cell.text for cell in row.cells] for row in document.tables[0].rows]
# In a right-to-left cell the percent sign's number is held in a left-to-right isolate, which LibreOffice needs.
rows_in_word = [[text.replace(" 95% ", " \u206695%\u2069 ") for text in row] for row in rows]
heading = document.paragraphs[0]
print(len(rows), rows == cells, all(means), sheet.sheet_view.rightToLeft, table == rows_in_word,
      heading.style.name, heading.text == "آمار توصیفی", document.paragraphs[1].text == sys.argv[4])
)"),
                   {path("t.csv"), path("t.xlsx"), path("t.docx"),
                    u"منبع: \u2068class.xlsx\u2069، برگه: \u2068کلاس\u2069، 40 سطر"_qs, class_figures});
    EXPECT_EQ(read, QByteArray("7 True True True True Heading 1 True True\n"));
    const QString pdf = da::testing::pdf_text_layer(path("t.pdf"));
    for (const char* text : {"class.xlsx", "170.61", "65.65", "155.59", "57.51"})
        EXPECT_TRUE(pdf.contains(QLatin1String(text))) << text;
    // Its Persian texts as their letters in reading order.
    EXPECT_FALSE(da::testing::has_presentation_forms(pdf)) << pdf.toStdString();
    const QStringList persian = {u"آمار توصیفی"_qs, u"منبع"_qs, u"برگه"_qs, u"کلاس"_qs, u"سطر"_qs, u"شاخص"_qs,
                                 u"گروه"_qs,        u"پسر"_qs,  u"دختر"_qs, u"قد"_qs,   u"وزن"_qs, u"میانگین"_qs};
    EXPECT_EQ(da::testing::texts_not_found(pdf, persian), QStringList()) << pdf.toStdString();
}

TEST_F(DataSetBatch, AllColumnsAreTheColumnsWithNumbers)
{
    const ProcessRun all = run_data_analyzer({"--stats", class_workbook, "--columns", "all", "--options", "17"});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(all.out), u"شاخص,قد,وزن\r\nتعداد,39,39\r\n"_qs);
}

TEST_F(DataSetBatch, WrongRequestsExitWithTheirStatusAndMessage)
{
    QFile data(path("values.json"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("[1, 2]");
    data.close();
    QFile texts(path("names.csv"));
    ASSERT_TRUE(texts.open(QIODevice::WriteOnly));
    texts.write("name,city\r\nali,tehran\r\n");
    texts.close();
    const RefusedRun cases[] = {
        {{"--stats", class_workbook, "--columns", u"قد,طول"_qs}, 2, u"ستونی به نام «طول» در برگه نیست."_qs},
        {{"--stats", class_workbook, "--columns", "C", "--group", "Z"}, 2, u"ستونی به نام «Z» در برگه نیست."_qs},
        {{"--stats", class_workbook, "--columns", "C", "--charts", "Boxplot,Pie Chart", "--docx", path("r.docx")},
         2,
         u"نمودار «Pie Chart» برای چند متغیر رسم نمی‌شود؛ "
         u"نمودارها: Boxplot، Violin Plot، Histogram، Mean and 95% CI، Q-Q Plot."_qs},
        {{"--stats", class_workbook, "--columns", "C", "--column", "C"}, 2, "data-analyzer: --column and --columns"},
        {{"--stats", class_workbook, "--group", "B"}, 2, "data-analyzer: --group goes with --columns"},
        {{"--stats", path("values.json"), "--columns", "all"}, 2, "data-analyzer: --columns reads a spreadsheet"},
        {{"--stats", class_workbook, "--columns", "A"}, 3, u"نام: هیچ عددی در این ستون نیست."_qs},
        {{"--stats", path("names.csv"), "--columns", "all"},
         3,
         u"خطا در بارگذاری داده‌ها: هیچ عددی در برگه نیست."_qs},
    };
    expect_refused(cases);
    EXPECT_FALSE(QFile::exists(path("r.docx")));
}

// Text files as people's programs write them (tests/import/data/spreadsheets/make_text_fixtures).
QString text_fixture(const char* name)
{
    return QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/") + QLatin1String(name);
}

TEST_F(DataSetBatch, ExcelsPersianCsvIsReadAsTheUserTypesIt)
{
    // Code page 1256: the header "جنسيت" holds the Arabic yeh and is named with the Persian one; the incomes are
    // saved with thousands separators ("12,500,000", "-1,234.5", quoted); "1,5" and "12,50" are no numbers.
    const QString csv = text_fixture("excel_persian_cp1256.csv");
    const ProcessRun run = run_data_analyzer(
        {"--stats", csv, "--columns", u"درآمد,نمره"_qs, "--group", u"جنسیت"_qs, "--options", "17,20"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.out), u"شاخص,گروه,درآمد,نمره\r\n"
                                          u"تعداد,زن,3,2\r\n"
                                          u"تعداد,مرد,2,1\r\n"
                                          u"مجموع,زن,12499765.50,36.50\r\n"
                                          u"مجموع,مرد,9750850.00,16.00\r\n"_qs);
    EXPECT_EQ(run.err_text(), u"متن فایل با کدگذاری Windows-1256 خوانده شد.\nنمره: 2 خانهٔ غیرعددی\n"_qs);

    // The kaf typed on an Arabic keyboard is the Persian one too: both "کارمند" count as one value.
    const ProcessRun counted = run_data_analyzer({"--stats", csv, "--frequencies", u"شغل"_qs});
    ASSERT_EQ(counted.status, 0) << counted.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(counted.out), u"مقدار,فراوانی,درصد,درصد معتبر,درصد تجمعی\r\n"
                                              u"بازرگان,1,20.0,20.0,20.0\r\n"
                                              u"کارمند,2,40.0,40.0,60.0\r\n"
                                              u"معلم,2,40.0,40.0,100.0\r\n"
                                              u"جمع,5,100.0,,\r\n"_qs);
}

TEST_F(DataSetBatch, DamagedUtf8IsRefusedWithItsLine)
{
    // UTF-8 with its fourth line in code page 1256: not a file in code page 1256.
    const RefusedRun cases[] = {
        {{"--stats", text_fixture("utf8_stray_cp1256.csv"), "--columns", "all"},
         3,
         u"خطا در بارگذاری داده‌ها: متن فایل در سطر 4 با کدگذاری UTF-8 خوانا نیست."_qs},
        {{"--stats", text_fixture("utf8_stray_cp1256.csv"), "--column", "B"},
         3,
         u"خطا در بارگذاری داده‌ها: متن فایل در سطر 4 با کدگذاری UTF-8 خوانا نیست."_qs},
    };
    expect_refused(cases);
}

TEST_F(DataSetBatch, AHeaderThatIsAlsoLettersIsTakenAndSaid)
{
    // pandas' "C,score,grade": --group C is the column headed "C" (A), not column C ("grade").
    const QString csv = text_fixture("letter_headers.csv");
    const QString taken = u"«C» سرستون ستون A است؛ همان ستون گرفته شد، نه ستون C.\n"_qs;
    const ProcessRun grouped =
        run_data_analyzer({"--stats", csv, "--columns", "score", "--group", "C", "--options", "1"});
    ASSERT_EQ(grouped.status, 0) << grouped.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(grouped.out), u"شاخص,گروه,score\r\nمیانگین,x,20.00\r\nمیانگین,y,30.00\r\n"_qs);
    EXPECT_EQ(grouped.err_text(), taken);
    const ProcessRun counted = run_data_analyzer({"--stats", csv, "--frequencies", "C"});
    ASSERT_EQ(counted.status, 0) << counted.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(counted.out).contains(u"\r\nx,2,50.0,50.0,50.0\r\n"_qs)) << counted.out.toStdString();
    EXPECT_EQ(counted.err_text(), taken);
}

} // namespace
} // namespace da
