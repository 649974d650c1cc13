#include "import/spreadsheet_import.h"

#include "import/import_texts.h"
#include "values/atomic_file.h"
#include "values/number_forms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace da {
namespace {

// Made by make_fixtures (openpyxl and LibreOffice) beside the files.
QString fixture(const char* name)
{
    return QStringLiteral(DA_TEST_DATA_DIR "/spreadsheets/") + QString::fromUtf8(name);
}

QStringList items_of(const ImportedColumn& column)
{
    return QStringList(column.items.begin(), column.items.end());
}

// The cells of a column read for its cells as a table shows them: a number given without its text in round-trip
// form, every other cell its text.
QStringList shown_cells(const ImportedColumn& column)
{
    QStringList shown;
    for (std::size_t row = 0; row < column.cells.size(); ++row) {
        const bool number = row < column.cell_numbers.size() && !std::isnan(column.cell_numbers[row]);
        shown << (number && column.cells[row].isEmpty() ? format_round_trip(column.cell_numbers[row])
                                                        : column.cells[row]);
    }
    return shown;
}

TEST(SpreadsheetImport, OneColumnWorkbookGivesRoundTripTextsAndCachedFormulaValues)
{
    const auto sheets = read_spreadsheet_file(fixture("one_column.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].columns.size(), 1u);
    const ImportedColumn& column = sheets[0].columns[0];
    EXPECT_EQ(column.header, QStringLiteral("قد"));
    EXPECT_EQ(items_of(column), (QStringList{"1.5", "2.0", "1e-05", "3.5"}));
    EXPECT_EQ(column.left_out, 0u);
}

TEST(SpreadsheetImport, TwoSheetsInXlsxAndOdsGiveTheSameColumns)
{
    // openpyxl's own file names its parts by absolute paths ("/xl/worksheets/sheet1.xml") and holds its texts as
    // inline strings; it reads as LibreOffice's copies do.
    for (const char* name : {"two_sheets.xlsx", "two_sheets.ods", "two_sheets_openpyxl.xlsx"}) {
        SCOPED_TRACE(name);
        const auto sheets = read_spreadsheet_file(fixture(name));
        ASSERT_EQ(sheets.size(), 2u);
        EXPECT_EQ(sheets[0].name, QStringLiteral("الف"));
        EXPECT_EQ(sheets[1].name, QStringLiteral("دوم"));
        ASSERT_EQ(sheets[0].columns.size(), 3u);
        const auto& columns = sheets[0].columns;
        EXPECT_EQ(columns[0].letter, QStringLiteral("A"));
        EXPECT_TRUE(columns[0].items.empty());
        EXPECT_EQ(columns[0].left_out, 5u);
        EXPECT_EQ(columns[1].header, QStringLiteral("وزن"));
        EXPECT_EQ(items_of(columns[1]), (QStringList{"10.0", "20.25", "30.0", "40.0"}));
        EXPECT_EQ(columns[1].left_out, 0u);
        // Persian digits and Arabic separators read; "abc" and the empty cell are left out and counted.
        EXPECT_EQ(items_of(columns[2]), (QStringList{u"۱۲"_qs, "1.5", "1234.5"}));
        EXPECT_EQ(columns[2].left_out, 2u);
        EXPECT_EQ(columns[2].blank, 1u);
        EXPECT_EQ(columns[0].blank, 0u);
        EXPECT_EQ(items_of(sheets[1].columns[0]), (QStringList{"7.0", "8.0", "9.0"}));
    }
}

TEST(SpreadsheetImport, InlineStringsReadAsSharedStringsDo)
{
    // pandas and openpyxl write every text as an inline string; openpyxl writes formulas without their values.
    const auto pandas = read_spreadsheet_file(fixture("pandas.xlsx"));
    ASSERT_EQ(pandas[0].columns.size(), 2u);
    EXPECT_EQ(pandas[0].columns[0].header, QStringLiteral("نمره"));
    EXPECT_EQ(items_of(pandas[0].columns[0]), (QStringList{"12.0", "15.5", u"۱۷.۵"_qs}));
    EXPECT_EQ(pandas[0].columns[0].left_out, 1u); // "abc"
    EXPECT_EQ(pandas[0].columns[1].header, QStringLiteral("نام"));
    EXPECT_EQ(QStringList(pandas[0].columns[1].first_rows.begin(), pandas[0].columns[1].first_rows.end()),
              (QStringList{u"علی"_qs, u"رضا"_qs, u"مینا"_qs, u"سارا"_qs}));

    const auto openpyxl = read_spreadsheet_file(fixture("openpyxl_cells.xlsx"));
    ASSERT_EQ(openpyxl[0].columns.size(), 2u);
    const ImportedColumn& marks = openpyxl[0].columns[0];
    EXPECT_EQ(marks.header, QStringLiteral("نمره"));
    EXPECT_EQ(items_of(marks), (QStringList{"12.0", u"۱۷.۵"_qs, "1234.5", u"۱۱"_qs}));
    EXPECT_EQ(marks.left_out, 3u); // the formula without a value, TRUE and the empty cell
    EXPECT_EQ(openpyxl[0].columns[1].header, QStringLiteral("نام"));
}

TEST(SpreadsheetImport, WriteOnlyWorkbooksKeepEveryTextAndNumber)
{
    // openpyxl's write-only mode: inline strings beside numbers of sixteen digits (68.98699999999999 is how it writes
    // 68.987), which are made shorter for liborcus, and beside numbers with exponents, made longer; a sheet each.
    const auto sheets = read_spreadsheet_file(fixture("write_only.xlsx"), nullptr, ImportedItems::Cells);
    const struct
    {
        QStringList groups;
        QStringList values;
    } expected[] = {{{"g1", u"علی"_qs, "g1"}, {"0.3", "0.3333333333333333", "68.987"}},
                    {{"g2", "<&>", "g3"}, {"1e-05", "0.3", "2.5e+300"}}};
    ASSERT_EQ(sheets.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(sheets[s].columns.size(), 2u);
        EXPECT_EQ(sheets[s].columns[0].header, u"گروه"_qs);
        EXPECT_EQ(sheets[s].columns[1].header, QStringLiteral("x"));
        EXPECT_EQ(shown_cells(sheets[s].columns[0]), expected[s].groups);
        EXPECT_EQ(shown_cells(sheets[s].columns[1]), expected[s].values);
        EXPECT_EQ(sheets[s].columns[1].left_out, 0u);
    }
}

TEST(SpreadsheetImport, ErrorsBooleansAndDatesAreNoNumbers)
{
    // LibreOffice's recalculated formulas: 4, =A2*2 (8), #DIV/0!, #N/A, TRUE, a date, a date and time, a time,
    // 0.25 as a percentage, 1.5 as "0.000", 45000 as "yyyy/mm/dd", 0.5 as "[h]:mm", 2.5 as '0.0" kg"' and a
    // formula giving the text "12".
    // In its OpenDocument file LibreOffice stores the result of =TRUE() as the number 1 (its booleans are numbers
    // with a format), so that one reads as 1.
    const struct
    {
        const char* name;
        QStringList items;
        std::size_t left_out;
    } cases[] = {{"libreoffice_cells.xlsx", {"4.0", "8.0", "0.25", "1.5", "2.5", "12"}, 8},
                 {"libreoffice_cells.ods", {"4.0", "8.0", "1.0", "0.25", "1.5", "2.5", "12"}, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheets = read_spreadsheet_file(fixture(c.name));
        ASSERT_EQ(sheets[0].columns.size(), 1u);
        const ImportedColumn& column = sheets[0].columns[0];
        EXPECT_EQ(column.header, QStringLiteral("مقدار"));
        EXPECT_EQ(items_of(column), c.items);
        EXPECT_EQ(column.left_out, c.left_out);
    }
}

TEST(SpreadsheetImport, EveryNumberIsTheNumberInTheFile)
{
    // Made by make_edge_fixtures. LibreOffice's number formats ("0.00", a date, a currency in ریال, a percentage)
    // and a plain number: the currency and the percentage count by their values, the date is left out. Three equal
    // rows of three equal cells are, in repeated_rows.ods, one row repeated three times. In non_finite.* numeric
    // cells store 1e999 and abc, and texts read NaN, nan, inf and -Infinity: all six are left out. The uncached
    // formula of =A2*2 has no stored value.
    const QStringList formats = {"1.25", "1500.0", "0.125", "3.0", "5.0", "5.0", "5.0", "7.0"};
    const struct
    {
        const char* name;
        QStringList items;
        std::size_t left_out;
    } cases[] = {{"libreoffice_formats.ods", formats, 1},
                 {"repeated_rows.ods", formats, 1},
                 {"non_finite.xlsx", {"1.0", "2.0"}, 6},
                 {"non_finite.ods", {"1.0", "2.0"}, 6},
                 {"uncached_formula.ods", {"4.0", "6.0"}, 1},
                 {"exact_numbers.xlsx",
                  {"0.30000000000000004", "2.2250738585072014e-308", "5e-324", "0.1", "1.2345678901234568e+29",
                   "-1.7976931348623157e+308"},
                  0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheets = read_spreadsheet_file(fixture(c.name));
        ASSERT_GE(sheets[0].columns.size(), 1u);
        const ImportedColumn& column = sheets[0].columns[0];
        EXPECT_EQ(items_of(column), c.items);
        EXPECT_EQ(column.left_out, c.left_out);
        // The values a computation reads are the same.
        const auto values = read_spreadsheet_file(fixture(c.name), nullptr, ImportedItems::Values);
        EXPECT_EQ(values[0].columns[0].values.size(), static_cast<std::size_t>(c.items.size()));
        EXPECT_EQ(values[0].columns[0].left_out, c.left_out);
    }
    // The repeated columns of those rows count in their own columns.
    const auto repeated = read_spreadsheet_file(fixture("repeated_rows.ods"));
    ASSERT_EQ(repeated[0].columns.size(), 3u);
    EXPECT_EQ(items_of(repeated[0].columns[2]), (QStringList{"5.0", "5.0", "5.0"}));
}

TEST(SpreadsheetImport, NaNAndInfinityTextsAreNoValuesInTextFiles)
{
    const auto sheets =
        read_delimited_text(QByteArrayLiteral("v\r\n1\r\nNaN\r\nnan\r\ninf\r\n-Infinity\r\n1e999\r\n2\r\n"), "t");
    EXPECT_EQ(items_of(sheets[0].columns[0]), (QStringList{"1", "2"}));
    EXPECT_EQ(sheets[0].columns[0].left_out, 5u);
}

TEST(SpreadsheetImport, TextRowsWiderThanASheetAndLongCellsAreRefused)
{
    const struct
    {
        QByteArray text;
        QString description;
    } cases[] = {{QByteArray("1,").repeated(16'384) + "1\n", QStringLiteral("سطری از فایل بیش از 16384 خانه دارد.")},
                 {"1\n" + QByteArray(32'768, 'x') + "\n",
                  QStringLiteral("خانه‌ای از فایل بیش از 32767 نویسه متن دارد.")}};
    for (const auto& c : cases) {
        try {
            read_delimited_text(c.text, QStringLiteral("t"));
            ADD_FAILURE() << "no error";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.description);
        }
    }
    // Excel's widest row and longest text read.
    const auto widest = read_delimited_text(QByteArray("1,").repeated(16'383) + "1\n" + QByteArray(32'767, 'x'), "t");
    EXPECT_EQ(widest[0].columns.size(), 16'384u);
}

TEST(SpreadsheetImport, TextFilesAsExcelWritesThem)
{
    // The same table in Excel's "CSV" (code page 1256), "Unicode Text" (UTF-16 with tabs) and "CSV UTF-8", and in
    // big-endian UTF-16: CR LF line ends, quoted fields holding the delimiter, doubled quotes and a line break.
    // Code page 1256 has no Persian yeh, so its texts hold the Arabic one, which reads as the Persian one.
    const QString windows_1256 = QStringLiteral("متن فایل با کدگذاری Windows-1256 خوانده شد.");
    const struct
    {
        const char* name;
        bool windows_1256;
    } cases[] = {
        {"excel_cp1256.csv", true}, {"excel_unicode.txt", false}, {"excel_utf8.csv", false}, {"utf16_be.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sheets = read_spreadsheet_file(fixture(c.name));
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].notice, c.windows_1256 ? windows_1256 : QString());
        ASSERT_EQ(sheets[0].columns.size(), 3u);
        const auto& columns = sheets[0].columns;
        EXPECT_EQ(columns[0].header, QStringLiteral("نام"));
        EXPECT_EQ(columns[1].header, QStringLiteral("نمره"));
        EXPECT_EQ(items_of(columns[1]), (QStringList{"12", "17.5", "-3", "1e3"}));
        EXPECT_EQ(columns[1].left_out, 1u);
        EXPECT_EQ(columns[2].header, QStringLiteral("یادداشت"));
        EXPECT_EQ(QStringList(columns[2].first_rows.begin(), columns[2].first_rows.end()),
                  (QStringList{u"خوب, دقیق"_qs, u"گفت \"بله\""_qs, u"دو\r\nخط"_qs, u"خالی"_qs}));
        EXPECT_EQ(columns[2].left_out, 4u);
    }
}

TEST(SpreadsheetImport, ReadForItsCellsEveryRowKeepsItsText)
{
    // Rows stay together: a blank cell is a blank text, a text that reads is kept as written, a number cell and a
    // plain number of a text file are their values alone; a date, a boolean and an error are blank. Each column ends
    // at its own last cell.
    const auto text = [](std::initializer_list<const char16_t*> cells) {
        QStringList list;
        for (const char16_t* cell : cells)
            list << QString::fromUtf16(cell);
        return list;
    };
    const auto cells_of = [](const ImportedColumn& column) { return shown_cells(column); };
    for (const char* name : {"two_sheets.xlsx", "two_sheets.ods", "two_sheets_openpyxl.xlsx"}) {
        SCOPED_TRACE(name);
        const auto sheets = read_spreadsheet_file(fixture(name), nullptr, ImportedItems::Cells);
        const auto& columns = sheets[0].columns;
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_EQ(columns[0].header, QStringLiteral("نام"));
        EXPECT_EQ(cells_of(columns[0]), text({u"a", u"b", u"c", u"d", u"e"}));
        EXPECT_EQ(cells_of(columns[1]), text({u"10.0", u"20.25", u"30.0", u"40.0"}));
        EXPECT_EQ(cells_of(columns[2]), text({u"۱۲", u"1٫5", u"abc", u"", u"1٬234٫5"}));
        EXPECT_EQ(columns[2].left_out, 2u);
        EXPECT_TRUE(columns[2].items.empty());
        EXPECT_EQ(sheets[1].columns[0].header, QString());
        EXPECT_EQ(cells_of(sheets[1].columns[0]), text({u"7.0", u"8.0", u"9.0"}));
    }
    const auto excel = read_spreadsheet_file(fixture("excel_unicode.txt"), nullptr, ImportedItems::Cells);
    const auto& columns = excel[0].columns;
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(cells_of(columns[0]), text({u"علی", u"رضا", u"مینا", u"سارا"}));
    EXPECT_EQ(cells_of(columns[1]), text({u"12.0", u"17.5", u"-3.0", u"", u"1000.0"}));
    EXPECT_TRUE(std::all_of(columns[1].cells.begin(), columns[1].cells.end(), [](const QString& t) {
        return t.isEmpty();
    })) << "a number keeps no text";
    EXPECT_EQ(cells_of(columns[2]), text({u"خوب, دقیق", u"گفت \"بله\"", u"دو\r\nخط", u"خالی"}));
    const auto dates = read_spreadsheet_file(fixture("libreoffice_cells.xlsx"), nullptr, ImportedItems::Cells);
    const QStringList shown = cells_of(dates[0].columns[0]);
    EXPECT_EQ(shown.size(), 14);
    EXPECT_EQ(shown.count(QString()), 8);
}

TEST(SpreadsheetImport, TextFilesReadWhateverTheirLineEnds)
{
    // A quoted last field before CR LF (liborcus' CSV parser stops there), and CR alone as the line end.
    const auto quoted = read_spreadsheet_file(fixture("quoted_crlf.csv"));
    ASSERT_EQ(quoted[0].columns.size(), 2u);
    EXPECT_EQ(quoted[0].columns[0].header, QStringLiteral("a"));
    EXPECT_EQ(quoted[0].columns[1].header, QStringLiteral("b"));
    EXPECT_EQ(items_of(quoted[0].columns[1]), (QStringList{"12"}));
    const auto cr = read_spreadsheet_file(fixture("cr_only.csv"));
    ASSERT_EQ(cr[0].columns.size(), 1u);
    EXPECT_EQ(cr[0].columns[0].header, QStringLiteral("value"));
    EXPECT_EQ(items_of(cr[0].columns[0]), (QStringList{"1.5", "2"}));
    EXPECT_EQ(cr[0].columns[0].left_out, 1u); // the blank line
    // Bytes that are not UTF-8 without a byte-order mark are code page 1256: 0xFF is "ے".
    const auto invalid = read_spreadsheet_file(fixture("invalid_utf8.csv"));
    EXPECT_EQ(items_of(invalid[0].columns[0]), (QStringList{"1", "2", "4"}));
    EXPECT_EQ(invalid[0].columns[0].first_rows[2], u"3ے"_qs);
    EXPECT_FALSE(invalid[0].notice.isEmpty());
}

TEST(SpreadsheetImport, NumbersWithTheirThousandsGroupedReadInTextFiles)
{
    // Excel saves a number shown with thousands separators as shown, quoted when "," is the delimiter. Only groups
    // of three after one to three digits are thousands.
    const struct
    {
        const char* field;
        std::optional<double> value;
        const char* item; // the entry text
    } cases[] = {
        {"\"12,500,000\"", 12'500'000, "12500000"},
        {"\"-1,234.5\"", -1234.5, "-1234.5"},
        {"\"+1,000\"", 1000, "+1000"},
        {"\"999,999,999,999.125\"", 999'999'999'999.125, "999999999999.125"},
        {"\"1,5\"", std::nullopt, nullptr},
        {"\"12,50\"", std::nullopt, nullptr},
        {"\"1,2345\"", std::nullopt, nullptr},
        {"\"1234,567\"", std::nullopt, nullptr},
        {"\",123\"", std::nullopt, nullptr},
        {"\"1,234.\"", std::nullopt, nullptr},
        {"\"1,234e3\"", std::nullopt, nullptr},
        {"\" 1,234\"", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QByteArray bytes = QByteArray("h\r\n") + c.field + "\r\n";
        const auto texts = read_delimited_text(bytes, "t");
        const auto values = read_delimited_text(bytes, "t", nullptr, ImportedItems::Values);
        const auto cells = read_delimited_text(bytes, "t", nullptr, ImportedItems::Cells);
        const ImportedColumn& column = cells[0].columns[0];
        ASSERT_EQ(column.cells.size(), 1u);
        if (c.value) {
            EXPECT_EQ(items_of(texts[0].columns[0]), QStringList{QString::fromLatin1(c.item)});
            EXPECT_EQ(values[0].columns[0].values, std::vector<double>{*c.value});
            ASSERT_EQ(column.cell_numbers.size(), 1u);
            EXPECT_EQ(column.cell_numbers[0], *c.value);
            EXPECT_EQ(column.left_out, 0u);
        } else {
            EXPECT_EQ(texts[0].columns[0].count(), 0u);
            EXPECT_EQ(values[0].columns[0].left_out, 1u);
            EXPECT_TRUE(column.cell_numbers.empty() || std::isnan(column.cell_numbers[0]));
            EXPECT_EQ(column.left_out, 1u);
        }
        // The preview shows the field as written.
        EXPECT_EQ(texts[0].columns[0].first_rows.at(0), QString::fromLatin1(c.field).remove(u'"'));
    }
    // Where ";" is the delimiter, "," is the decimal point: "1,234" is no thousand there.
    const auto semicolons = read_delimited_text("a;b\r\n\"1,234\";2\r\n", "t");
    EXPECT_EQ(semicolons[0].columns[0].count(), 0u);
    EXPECT_EQ(items_of(semicolons[0].columns[1]), QStringList{"2"});
}

TEST(SpreadsheetImport, PersianWindowsTextReadsWithPersianLettersAndDamagedUtf8IsRefused)
{
    // make_text_fixtures: Excel's "CSV" in code page 1256, with the Arabic yeh in "جنسيت" and an Arabic kaf in
    // one "كارمند"; "بازرگان" holds a byte pair that is UTF-8 by chance, which does not make the file UTF-8.
    const auto persian = read_spreadsheet_file(fixture("excel_persian_cp1256.csv"), nullptr, ImportedItems::Cells);
    EXPECT_EQ(persian[0].notice, QStringLiteral("متن فایل با کدگذاری Windows-1256 خوانده شد."));
    const auto& columns = persian[0].columns;
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].header, u"جنسیت"_qs);
    EXPECT_EQ(shown_cells(columns[1]), (QStringList{"12500000.0", "9750000.0", "-1234.5", "850.0", "1000.0"}));
    EXPECT_EQ(shown_cells(columns[2]), (QStringList{"17.0", "1,5", "12,50", "16.0", "19.5"}));
    EXPECT_EQ(shown_cells(columns[3]),
              (QStringList{u"کارمند"_qs, u"معلم"_qs, u"کارمند"_qs, u"بازرگان"_qs, u"معلم"_qs}));

    // UTF-8 that a program writing code page 1256 added a line to; a byte-order mark says UTF-8 as well. Bytes that
    // are no UTF-8 at all still read as code page 1256.
    const struct
    {
        const char* name;
        int line;
    } damaged[] = {{"utf8_stray_cp1256.csv", 4}, {"bom_invalid_utf8.csv", 3}};
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        try {
            read_spreadsheet_file(fixture(c.name));
            ADD_FAILURE() << "read";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("متن فایل در سطر %1 با کدگذاری UTF-8 خوانا نیست.").arg(c.line));
        }
    }
    // The stray line far down a long file is found too, past the first block of lines.
    QByteArray lines = QByteArray("گروه,مقدار\n");
    for (int i = 0; i < 200'000; ++i)
        lines += "گروه" + QByteArray::number(i % 5) + ',' + QByteArray::number(i) + '\n';
    lines += "\x90\xd1\xe6\xe5,1\n";
    try {
        read_delimited_text(lines, "t");
        ADD_FAILURE() << "read";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("متن فایل در سطر 200002 با کدگذاری UTF-8 خوانا نیست."));
    }
}

#ifndef Q_OS_WIN
TEST(SpreadsheetImport, OnlyRegularFilesAreOpened)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.xlsx"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Without a writer on the pipe, opening it would wait for ever: the name decides, and the reading refuses.
    EXPECT_TRUE(is_spreadsheet_file(pipe));
    EXPECT_TRUE(is_spreadsheet_file(folder));
    EXPECT_FALSE(is_spreadsheet_file(QStringLiteral("/dev/zero")));
    const std::pair<QString, QString> cases[] = {{pipe, not_a_regular_file_text()},
                                                 {QStringLiteral("/dev/zero"), not_a_regular_file_text()},
                                                 {folder, directory_path_text()}};
    for (const auto& [path, description] : cases) {
        SCOPED_TRACE(path.toStdString());
        try {
            read_spreadsheet_file(path);
            ADD_FAILURE() << "no error";
        } catch (const FileRefused& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), description);
        }
    }
    EXPECT_EQ(directory_path_text(), QStringLiteral("این مسیر یک پوشه است، نه فایل."));
}
#endif

TEST(SpreadsheetImport, DelimitedTextChoosesItsDelimiterAndTakesATextHeader)
{
    const auto csv = read_spreadsheet_file(fixture("one_column.csv"));
    ASSERT_EQ(csv[0].columns.size(), 1u);
    EXPECT_EQ(csv[0].columns[0].header, QStringLiteral("value"));
    EXPECT_EQ(items_of(csv[0].columns[0]), (QStringList{"1.5", "2", u"۳"_qs}));
    EXPECT_EQ(csv[0].columns[0].left_out, 2u); // the empty line and "x"

    const auto semicolons = read_spreadsheet_file(fixture("semicolons.csv"));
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
        {"bom_invalid_utf8.csv", QStringLiteral("متن فایل در سطر 3 با کدگذاری UTF-8 خوانا نیست.")},
        // Made by make_edge_fixtures: a sheet cut in the middle of a cell, a part whose declared size is short, a
        // part that fails its CRC.
        {"cut_sheet.xlsx", QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.")},
        {"short_entry.xlsx", QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.")},
        {"bad_crc.xlsx", QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.")},
        // Files whose memory would be out of proportion to their size: a cell at column BDWGMZ (beyond XFD), a
        // text of 40,000 characters (openpyxl's), shared strings of 260 MB in a 270 KB file.
        // A cell past the last column says so.
        {"far_column.xlsx", past_last_column_text(16384)},
        {"long_text.xlsx",
         QStringLiteral("خانه‌ای از فایل بیش از 32767 نویسه متن دارد.")},
        {"huge_shared_strings.xlsx",
         QStringLiteral(
             "متن‌های فایل پس از باز شدن از 256 مگابایت بیشتر می‌شود.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_spreadsheet_file(fixture(c.name));
            ADD_FAILURE() << "no error";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.description);
        }
    }
    EXPECT_THROW(read_spreadsheet_file(fixture("no_such_file.csv")), FileError);
}

TEST(SpreadsheetImport, EmptyAndTextOnlySheetsGiveNoItems)
{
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
    const QByteArray padding(1000, 'p');
    constexpr int rows = 200'000;
    for (int i = 0; i < rows; ++i)
        file.write(QByteArray::number(i) + ',' + padding + '\n');
    file.close();
    ASSERT_GE(QFileInfo(path).size(), 200'000'000);
    const auto sheets = read_spreadsheet_file(path);
    EXPECT_EQ(sheets[0].columns[0].items.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(sheets[0].columns[1].left_out, static_cast<std::size_t>(rows - 1)); // the first row is its header
}

TEST(SpreadsheetImport, ColumnLetters)
{
    EXPECT_EQ(column_letter(0), QStringLiteral("A"));
    EXPECT_EQ(column_letter(25), QStringLiteral("Z"));
    EXPECT_EQ(column_letter(26), QStringLiteral("AA"));
    EXPECT_EQ(column_letter(701), QStringLiteral("ZZ"));
    EXPECT_EQ(column_letter(702), QStringLiteral("AAA"));
}

} // namespace
} // namespace da
