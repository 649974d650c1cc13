/*
 * Checks format_results_csv byte for byte. The output is a heading line and then one line per row,
 * every line ending in CRLF, encoded as UTF-8 with no byte-order mark.
 */
#include "reports/results_csv.h"
#include "values/atomic_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A table with the results' heading and rows of texts.
da::ResultsTable table_of(const std::vector<std::vector<QString>>& rows,
                          std::vector<QString> heading = {QStringLiteral("نام"), QStringLiteral("مقدار")})
{
    // Rows start empty and are filled with text cells. The heading defaults to the two Persian
    // column names.
    da::ResultsTable table{std::move(heading), {}};
    for (const auto& texts : rows) {
        auto& cells = table.rows.emplace_back();
        for (const QString& text : texts)
            cells.push_back(da::text_cell(text));
    }
    return table;
}

TEST(ResultsCsv, ExactBytes)
{
    const QString header = QStringLiteral("نام,مقدار\r\n");
    const QString outliers = QStringLiteral("داده‌های پرت");
    struct Case
    {
        const char* label;
        da::ResultsTable table;
        QString expected;
    };
    // A field is quoted only when it holds a comma, a quote, LF or CR, and inner quotes are
    // doubled. Persian text and spaces stay bare, and an empty cell is an empty field. Line breaks
    // inside quoted fields stay as given rather than becoming CRLF.
    const Case cases[] = {
        {"empty table", table_of({}), header},
        {"three results", table_of({{"Mean", "3.50"}, {"Median", "3.00"}, {"Mode", "1.0"}}),
         header + "Mean,3.50\r\nMedian,3.00\r\nMode,1.0\r\n"},
        {"comma in a value, Persian name and spaces bare",
         table_of({{outliers, "[1.0, 50.0]"}, {"Standard Deviation", "1.25"}}),
         header + outliers + ",\"[1.0, 50.0]\"\r\nStandard Deviation,1.25\r\n"},
        {"quotes and line breaks", table_of({{"say \"hi\"", "a\nb"}, {"c\rd", "plain"}}),
         header + "\"say \"\"hi\"\"\",\"a\nb\"\r\n\"c\rd\",plain\r\n"},
        {"every column of a wider table, empty cells too", table_of({{"mean", "", "2.00"}}, {"", "x", "y"}),
         ",x,y\r\nmean,,2.00\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Compared as UTF-8 bytes.
        EXPECT_EQ(da::format_results_csv(c.table), c.expected.toUtf8());
    }
}

} // namespace
