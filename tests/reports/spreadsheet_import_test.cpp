/*
 * Checks read_spreadsheet_file against fixture workbooks and delimited text files. Each call gives
 * a list of sheets, and each sheet gives columns with a letter, a header, the cell texts that read
 * as numbers and a count of the cells left out. The tests cover both workbook formats giving the
 * same columns, the choice of delimiter, refused files and their descriptions, a very large file,
 * and how column_letter names columns.
 */
#include "reports/spreadsheet_import.h"

#include "reports/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace da {
namespace {

// Made by make_fixtures (openpyxl and LibreOffice) beside the files.
QString fixture(const char* name)
{
    // DA_TEST_DATA_DIR is a string literal pasted beside the folder literal, so the folder is
    // fixed at build time; the fixture's name is taken as UTF-8.
    return QStringLiteral(DA_TEST_DATA_DIR "/spreadsheets/") + QString::fromUtf8(name);
}

// Copies the items into a QStringList so that a whole column compares in one EXPECT_EQ and prints
// readably when it fails.
QStringList items_of(const ImportedColumn& column)
{
    return QStringList(column.items.begin(), column.items.end());
}

TEST(SpreadsheetImport, OneColumnWorkbookGivesRoundTripTextsAndCachedFormulaValues)
{
    const auto sheets = read_spreadsheet_file(fixture("one_column.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].columns.size(), 1u);
    const ImportedColumn& column = sheets[0].columns[0];
    EXPECT_EQ(column.header, QStringLiteral("قد"));
    // Items are the texts as read, not reformatted numbers: "2.0" and "1e-05" stay as written.
    EXPECT_EQ(items_of(column), (QStringList{"1.5", "2.0", "1e-05", "3.5"}));
    EXPECT_EQ(column.left_out, 0u);
}

TEST(SpreadsheetImport, TwoSheetsInXlsxAndOdsGiveTheSameColumns)
{
    // Both formats must give identical sheets, so one loop body checks each, and SCOPED_TRACE
    // names the file in any failure.
    for (const char* name : {"two_sheets.xlsx", "two_sheets.ods"}) {
        SCOPED_TRACE(name);
        const auto sheets = read_spreadsheet_file(fixture(name));
        ASSERT_EQ(sheets.size(), 2u);
        EXPECT_EQ(sheets[0].name, QStringLiteral("الف"));
        EXPECT_EQ(sheets[1].name, QStringLiteral("دوم"));
        ASSERT_EQ(sheets[0].columns.size(), 3u);
        const auto& columns = sheets[0].columns;
        EXPECT_EQ(columns[0].letter, QStringLiteral("A"));
        // Column A keeps its place and its letter but gives no items; all five of its cells are
        // counted in left_out.
        EXPECT_TRUE(columns[0].items.empty());
        EXPECT_EQ(columns[0].left_out, 5u);
        EXPECT_EQ(columns[1].header, QStringLiteral("وزن"));
        EXPECT_EQ(items_of(columns[1]), (QStringList{"10.0", "20.25", "30.0", "40.0"}));
        EXPECT_EQ(columns[1].left_out, 0u);
        // Persian digits and Arabic separators read; "abc" and the empty cell are left out and counted.
        EXPECT_EQ(items_of(columns[2]), (QStringList{u"۱۲"_qs, "1.5", "1234.5"}));
        EXPECT_EQ(columns[2].left_out, 2u);
        // The second sheet is checked only for its first column.
        EXPECT_EQ(items_of(sheets[1].columns[0]), (QStringList{"7.0", "8.0", "9.0"}));
    }
}

TEST(SpreadsheetImport, AWorkbookWhoseRelationshipsUseAbsolutePathsGivesItsNumbers)
{
    // openpyxl names the sheets' parts "/xl/worksheets/sheet1.xml"; its texts are inline strings, which liborcus
    // leaves out, so only the numbers come through.
    const auto sheets = read_spreadsheet_file(fixture("two_sheets_openpyxl.xlsx"));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, QStringLiteral("الف"));
    QStringList numbers;
    for (const auto& column : sheets[0].columns)
        numbers += items_of(column);
    // The numbers of all columns are joined before comparing, so the check does not depend on
    // which columns the left-out texts leave behind.
    EXPECT_EQ(numbers, (QStringList{"10.0", "20.25", "30.0", "40.0"}));
    ASSERT_EQ(sheets[1].columns.size(), 1u);
    EXPECT_EQ(items_of(sheets[1].columns[0]), (QStringList{"7.0", "8.0", "9.0"}));
}

TEST(SpreadsheetImport, DelimitedTextChoosesItsDelimiterAndTakesATextHeader)
{
    const auto csv = read_spreadsheet_file(fixture("one_column.csv"));
    // "value" is text, so it becomes the header and is not counted in left_out, while "2" keeps
    // its own form and the Persian digit stays unconverted.
    ASSERT_EQ(csv[0].columns.size(), 1u);
    EXPECT_EQ(csv[0].columns[0].header, QStringLiteral("value"));
    EXPECT_EQ(items_of(csv[0].columns[0]), (QStringList{"1.5", "2", u"۳"_qs}));
    EXPECT_EQ(csv[0].columns[0].left_out, 2u); // the empty line and "x"

    const auto semicolons = read_spreadsheet_file(fixture("semicolons.csv"));
    // Choosing ";" splits each line into two columns; under that delimiter "2,5" stays one cell
    // that does not read as a number.
    ASSERT_EQ(semicolons[0].columns.size(), 2u);
    EXPECT_EQ(items_of(semicolons[0].columns[0]), (QStringList{"1", "3"}));
    EXPECT_EQ(items_of(semicolons[0].columns[1]), (QStringList{"4"})); // "2,5" does not read
}

TEST(SpreadsheetImport, BadFilesAreRefusedWithADescription)
{
    struct Case
    {
        const char* name;
        QString description;
    };
    const std::vector<Case> cases = {
        {"truncated.xlsx", QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.")},
        {"compound_file.xlsx", QStringLiteral("فایل با گذرواژه محافظت شده یا در قالب قدیمی xls است.")},
        {"not_a_spreadsheet.xlsx", QStringLiteral("این فایل صفحه‌گسترده نیست.")},
        {"zip_bomb.xlsx",
         QStringLiteral(
             "محتوای فایل پس از باز شدن از 1024 مگابایت بیشتر می‌شود.")},
        {"invalid_utf8.csv", QStringLiteral("متن فایل در سطر 3 با کدگذاری UTF-8 خوانا نیست.")},
    };
    // Every file must throw SpreadsheetError whose what(), read as UTF-8, equals the description
    // exactly. Returning normally adds a failure, and any other exception type escapes the catch
    // and fails the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_spreadsheet_file(fixture(c.name));
            ADD_FAILURE() << "no error";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.description);
        }
    }
    // A file that cannot be opened throws FileError, a different type from the SpreadsheetError
    // thrown for unreadable content.
    EXPECT_THROW(read_spreadsheet_file(fixture("no_such_file.csv")), FileError);
}

TEST(SpreadsheetImport, EmptyAndTextOnlySheetsGiveNoItems)
{
    // An empty workbook still gives its one sheet, but that sheet has no columns, whereas a sheet
    // of texts gives a column with nothing in it.
    EXPECT_TRUE(read_spreadsheet_file(fixture("empty.xlsx"))[0].columns.empty());
    const auto text_only = read_spreadsheet_file(fixture("text_only.xlsx"));
    ASSERT_EQ(text_only[0].columns.size(), 1u);
    EXPECT_TRUE(text_only[0].columns[0].items.empty());
}

TEST(SpreadsheetImport, A200MegabyteCsvLoadsKeepingOnlyItsCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each line is the row number, a comma, 1000 padding bytes and a newline, so at least 1002
    // bytes; 200,000 lines make at least 200.4 MB.
    const QByteArray padding(1000, 'p');
    constexpr int rows = 200'000;
    for (int i = 0; i < rows; ++i)
        file.write(QByteArray::number(i) + ',' + padding + '\n');
    file.close();
    ASSERT_GE(QFileInfo(path).size(), 200'000'000);
    const auto sheets = read_spreadsheet_file(path);
    // The first row's "0" is a number, so column 0 takes no header and all 200,000 values are
    // items. Column 1's first padding text becomes its header, and the other 199,999 cells are
    // left out.
    EXPECT_EQ(sheets[0].columns[0].items.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(sheets[0].columns[1].left_out, static_cast<std::size_t>(rows - 1)); // the first row is its header
}

TEST(SpreadsheetImport, ColumnLetters)
{
    // The expectations follow bijective base 26: A to Z take indexes 0 to 25, and the 676
    // two-letter names follow, so ZZ is 26 + 676 - 1 = 701 and AAA is 702.
    EXPECT_EQ(column_letter(0), QStringLiteral("A"));
    EXPECT_EQ(column_letter(25), QStringLiteral("Z"));
    EXPECT_EQ(column_letter(26), QStringLiteral("AA"));
    EXPECT_EQ(column_letter(701), QStringLiteral("ZZ"));
    EXPECT_EQ(column_letter(702), QStringLiteral("AAA"));
}

} // namespace
} // namespace da
