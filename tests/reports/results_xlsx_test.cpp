/*
 * Checks format_results_xlsx by writing the workbook to a temporary file and reading it back with
 * openpyxl through read_xlsx.py, which reports sheets, direction, cell values, types, formats,
 * boldness and column widths as JSON. One test also converts the workbook to CSV with LibreOffice.
 * The tests cover how each kind of result cell becomes a number or text, long lists moved to a
 * sheet of their own, and library failures surfacing as XlsxError.
 */
#include "analysis/results.h"
#include "reports/results_csv.h"
#include "reports/results_xlsx.h"
#include "support/run_client.h"
#include "values/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// What openpyxl, an independent reader, makes of the workbook.
QJsonObject read_back(const QString& path)
{
    // A failed run gives empty output and therefore an empty object, so the checks that follow
    // fail.
    const da::testing::ClientRun python =
        da::testing::run_client(da::testing::system_python, {QStringLiteral(DA_TEST_DATA_DIR "/read_xlsx.py"), path});
    return QJsonDocument::fromJson(python.out).object();
}

// The results table of (label, value) rows.
da::ResultsTable table_of(const std::vector<std::pair<QString, da::TableCell>>& rows)
{
    // The heading is the two Persian column names, and each row is a text label followed by a
    // value cell.
    da::ResultsTable table{{QStringLiteral("نام"), QStringLiteral("مقدار")}, {}};
    for (const auto& [label, value] : rows)
        table.rows.push_back({da::text_cell(label), value});
    return table;
}

TEST(ResultsXlsx, NumbersWholeWithTheTablesDecimalsEveryOtherTextAsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("results.xlsx");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const da::ResultsTable table = table_of({
        {QStringLiteral("میانگین"), da::result_cell(da::Fixed2{168.295})},
        {QStringLiteral("داده‌های پرت"), da::result_cell(std::vector<double>{1, 50})},
        {"count", da::result_cell(da::Count{12})},
        {"mode", da::result_cell(da::Exact{-2.125})},
        {"formula", da::text_cell("=1+1")},
        {"plus", da::text_cell("+5")},
        {"minus", da::text_cell("-x")},
        {"at", da::text_cell("@SUM(A1)")},
        {"undefined", da::result_cell(da::Fixed2{nan})},
        {"negative zero", da::result_cell(da::Fixed2{-0.001})},
        {"long", da::result_cell(da::Fixed2{12345678901234567.0})},
    });
    da::write_file_atomically(path, da::format_results_xlsx(table));
    const QJsonObject book = read_back(path);
    EXPECT_EQ(book["sheets"].toArray(), QJsonArray{QStringLiteral("نتایج")});
    EXPECT_TRUE(book["rtl"].toBool());

    struct Cell
    {
        QJsonValue value;
        QString type;
        QString format;
    };
    // Fixed2 keeps the full double under the format 0.00, Count uses 0, and Exact -2.125 gets
    // 0.000. Lists, texts starting with =, +, - or @, NaN, -0.001 (as -0.00) and
    // 12345678901234567.0 (as the text of its nearest double, 12345678901234568.00) are stored as
    // text.
    const std::vector<std::pair<QString, Cell>> expected = {
        {QStringLiteral("میانگین"), {168.295, "n", "0.00"}}, // whole, not 168.29 as the table shows it
        {QStringLiteral("داده‌های پرت"), {"[1.0, 50.0]", "s", "General"}},
        {"count", {12, "n", "0"}},
        {"mode", {-2.125, "n", "0.000"}},
        {"formula", {"=1+1", "s", "General"}},
        {"plus", {"+5", "s", "General"}},
        {"minus", {"-x", "s", "General"}},
        {"at", {"@SUM(A1)", "s", "General"}},
        {"undefined", {"nan", "s", "General"}},
        {"negative zero", {"-0.00", "s", "General"}},
        {"long", {"12345678901234568.00", "s", "General"}},
    };
    const QJsonArray read_rows = book["rows"].toArray();
    // One header row plus one row for each expected result.
    ASSERT_EQ(read_rows.size(), qsizetype(expected.size() + 1));
    const QJsonArray header = read_rows[0].toArray();
    EXPECT_EQ(header[0]["value"].toString(), QStringLiteral("نام"));
    EXPECT_EQ(header[1]["value"].toString(), QStringLiteral("مقدار"));
    // Only the heading row is bold.
    EXPECT_TRUE(header[0]["bold"].toBool() && header[1]["bold"].toBool());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonArray row = read_rows[qsizetype(i + 1)].toArray();
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(row[0]["value"].toString(), expected[i].first);
        EXPECT_EQ(row[0]["type"].toString(), "s");
        EXPECT_FALSE(row[1]["bold"].toBool());
        EXPECT_EQ(row[1]["value"], expected[i].second.value);
        EXPECT_EQ(row[1]["type"].toString(), expected[i].second.type);
        EXPECT_EQ(row[1]["format"].toString(), expected[i].second.format);
    }
    // Fitted: the value column is wide enough for its longest text, the name column for its own.
    EXPECT_GE(book["widths"]["B"].toDouble(), 19.0);
    EXPECT_GE(book["widths"]["A"].toDouble(), 13.0);
    EXPECT_LT(book["widths"]["A"].toDouble(), book["widths"]["B"].toDouble());
}

// A list longer than a cell holds goes to a right-to-left sheet of its own, one number to a row, named after its
// row; a list that fits stays in its cell.
TEST(ResultsXlsx, AListTooLongForACellGetsASheetOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.xlsx");
    std::vector<double> outliers;
    // 6000 values with infinity last. Their bracketed text is far beyond 32767 characters, the
    // most a cell can hold.
    for (int i = 0; i < 6000; ++i)
        outliers.push_back(1000.25 + i);
    outliers.back() = std::numeric_limits<double>::infinity();
    const QString sheet = QStringLiteral("داده‌های پرت");
    const da::ResultsTable table = table_of({
        {sheet, da::result_cell(outliers)},
        {"short", da::result_cell(std::vector<double>{1, 2})},
        {"count", da::result_cell(da::Count{6000})},
    });
    // Confirms that the list's text really exceeds the cell limit before the workbook is made.
    ASSERT_GT(table.rows[0][1].text.size(), 32767);
    da::write_file_atomically(path, da::format_results_xlsx(table));
    const QJsonObject book = read_back(path);
    EXPECT_EQ(book["sheets"].toArray(), (QJsonArray{QStringLiteral("نتایج"), sheet}));
    const QJsonArray rows = book["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    // The cell holds a Persian note with the count and the new sheet's name, which is taken from
    // the row label.
    EXPECT_EQ(rows[1][1]["value"].toString().toUcs4(),
              QStringLiteral("%1 مقدار در برگهٔ «%2»").arg(6000).arg(sheet).toUcs4());
    EXPECT_EQ(rows[2][1]["value"].toString(), "[1.0, 2.0]");
    EXPECT_EQ(rows[3][1]["value"].toInt(), 6000);

    // others[0] is the extra sheet. Each cell there is a pair of the value and its openpyxl type.
    const QJsonObject list = book["others"][0].toObject();
    EXPECT_TRUE(list["rtl"].toBool());
    const QJsonArray cells = list["cells"].toArray();
    ASSERT_EQ(cells.size(), qsizetype(outliers.size()));
    for (std::size_t i = 0; i + 1 < outliers.size(); ++i) {
        ASSERT_EQ(cells[qsizetype(i)][1].toString(), "n") << i;
        // Every value but the last must be a number equal to the double given.
        ASSERT_EQ(cells[qsizetype(i)][0].toDouble(), outliers[i]) << i;
    }
    // Infinity becomes the text inf.
    EXPECT_EQ(cells.last()[0].toString(), "inf");
}

// A failure of the workbook library is an XlsxError, whatever its cause (here a text longer than a cell holds).
TEST(ResultsXlsx, ALibraryFailureIsAnXlsxError)
{
    // 40000 characters in a text cell, over the 32767 limit. The refusal surfaces as XlsxError
    // rather than as a sheet of its own.
    const da::ResultsTable table = table_of({{"long text", da::text_cell(QString(40000, u'x'))}});
    EXPECT_THROW(da::format_results_xlsx(table), da::XlsxError);
}

// What LibreOffice shows of the workbook, written as CSV with every cell as shown and every text quoted: the table's
// texts, its numbers as numbers.
TEST(ResultsXlsx, LibreOfficeShowsTheTablesTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shown.xlsx");
    const da::ResultsTable table = table_of({
        {QStringLiteral("میانگین"), da::result_cell(da::Fixed2{3.14159})},
        {"two thirds", da::result_cell(da::Fixed2{2.0 / 3.0})},
        {"negative", da::result_cell(da::Fixed2{-2.5})},
        {"large", da::result_cell(da::Fixed2{123456789.987})},
        {"count", da::result_cell(da::Count{12})},
        {"mode", da::result_cell(da::Exact{0.125})},
        {"whole mode", da::result_cell(da::Exact{7})},
        {"list", da::result_cell(std::vector<double>{1, 2.5})},
        {"formula", da::text_cell("=1+1")},
    });
    da::write_file_atomically(path, da::format_results_xlsx(table));
    // LibreOffice runs headless with a profile inside the temporary directory. In the filter
    // options, 44 and 34 are the character codes of comma and double quote.
    const da::testing::ClientRun office = da::testing::run_client(
        "soffice",
        {"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"), "--convert-to",
         "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false,true", "--outdir", dir.path(), path},
        std::chrono::minutes(3));
    // The conversion writes shown.csv, named after the workbook, into the same directory.
    ASSERT_TRUE(office.ok());
    QFile shown(dir.filePath("shown.csv"));
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    const auto quoted = [](const QString& text) { return u'"' + text + u'"'; };
    QString expected = quoted(table.heading[0]) + u',' + quoted(table.heading[1]) + u'\n';
    for (const auto& row : table.rows)
        expected += quoted(row[0].text) + u',' + (row[1].number ? row[1].text : quoted(row[1].text)) + u'\n';
    EXPECT_EQ(QString::fromUtf8(shown.readAll()), expected);
}

} // namespace
