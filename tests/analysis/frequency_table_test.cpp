// Frequency tables: the counts and percentages of frequency_fixture.json, which make_frequency_fixture.py counts
// with pandas.Series.value_counts, the Persian order of texts, the missing and total rows and the row limit.

#include "analysis/frequency_table.h"
#include "qstring_printing.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Cell texts of one table row, in column order.
QStringList texts_of(const std::vector<da::TableCell>& row)
{
    QStringList texts;
    for (const da::TableCell& cell : row)
        texts << cell.text;
    return texts;
}

QStringList strings_of(const QJsonArray& array)
{
    QStringList strings;
    for (const QJsonValue& v : array)
        strings << v.toString();
    return strings;
}

// Compared code point by code point, so that a missing zero-width non-joiner shows.
std::vector<char32_t> code_points(const QStringList& texts)
{
    // Each text is followed by '|'. Splitting differently between texts, such as "ab","c" against
    // "a","bc", therefore also shows as a difference.
    std::vector<char32_t> points;
    for (const QString& text : texts) {
        for (char32_t c : text.toUcs4())
            points.push_back(c);
        points.push_back(U'|');
    }
    return points;
}

// The fixture holds the cells, the expected number rows in order, the expected text rows keyed by
// value, and the missing and total rows.
TEST(FrequencyTable, MatchesPandasValueCounts)
{
    QFile file(QStringLiteral(DA_TEST_DATA_DIR "/frequency_fixture.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    std::vector<QString> cells;
    for (const QJsonValue& cell : fixture["cells"].toArray())
        cells.push_back(cell.toString());
    const QJsonArray number_rows = fixture["number_rows"].toArray();
    const QJsonObject text_rows = fixture["text_rows"].toObject();

    const da::FrequencyTable result = da::frequency_table(cells);
    const da::ResultsTable& table = result.table;
    EXPECT_EQ(code_points(QStringList(table.heading.begin(), table.heading.end())),
              code_points({u"مقدار"_s, u"فراوانی"_s, u"درصد"_s, u"درصد معتبر"_s, u"درصد تجمعی"_s}));
    // The rows are the number rows and the text rows, then one missing row and one total row.
    ASSERT_EQ(table.rows.size(), std::size_t(number_rows.size() + text_rows.size() + 2));
    EXPECT_TRUE(result.note.isEmpty());
    EXPECT_EQ(result.hidden, 0u);

    // Numbers first, ascending, with every percentage.
    for (qsizetype i = 0; i < number_rows.size(); ++i)
        EXPECT_EQ(texts_of(table.rows[std::size_t(i)]), strings_of(number_rows[i].toArray())) << "row " << i;
    // Then the texts; their running percentage ends at 100.0.
    std::map<QString, QStringList> texts_shown;
    // The condition i + 2 < size stops before the missing and total rows. Texts are gathered by
    // value and only their first four columns are kept, because the cumulative column depends on
    // the order the texts come in. The last text row's cumulative percentage is checked separately
    // instead.
    for (std::size_t i = std::size_t(number_rows.size()); i + 2 < table.rows.size(); ++i)
        texts_shown[table.rows[i][0].text] = texts_of(table.rows[i]).mid(0, 4);
    std::map<QString, QStringList> texts_expected;
    for (auto it = text_rows.begin(); it != text_rows.end(); ++it)
        texts_expected[it.key()] = strings_of(it.value().toArray());
    EXPECT_EQ(texts_shown, texts_expected);
    EXPECT_EQ(table.rows[table.rows.size() - 3][4].text, u"100.0"_s);

    EXPECT_EQ(code_points(texts_of(table.rows[table.rows.size() - 2])),
              code_points(strings_of(fixture["missing_row"].toArray())));
    EXPECT_EQ(code_points(texts_of(table.rows.back())), code_points(strings_of(fixture["total_row"].toArray())));

    // Writers keep numbers whole: values shown in plain digits, counts and percentages are numbers.
    const da::TableCell& one_and_a_half = table.rows[7][0];
    EXPECT_EQ(one_and_a_half.text, u"1.5"_s);
    EXPECT_EQ(one_and_a_half.number, 1.5);
    EXPECT_EQ(one_and_a_half.decimals, 1);
    // Row 0 holds -inf, the smallest number, which has a text but no number.
    EXPECT_FALSE(table.rows[0][0].number) << "-inf is a text in a workbook";
    EXPECT_EQ(table.rows[7][1].number, 108.0);
    EXPECT_EQ(table.rows[7][2].decimals, 1);
    ASSERT_TRUE(table.rows[7][2].number);
    // The percentage is compared within 0.05 because its text carries one decimal.
    EXPECT_NEAR(*table.rows[7][2].number, 4.2, 0.05);
}

TEST(FrequencyTable, TextsInPersianAlphabeticalOrderAfterTheNumbers)
{
    // Code points would put پ after ت, ژ after ز and ک, گ, ی in another order; the Persian alphabet does not.
    const std::vector<QString> cells{u"ی"_s, u"گ"_s, u"ک"_s, u"ژ"_s, u"ز"_s, u"ت"_s, u"پ"_s, u"ب"_s, u"10"_s, u"9"_s};
    // Numbers come first, in numeric order and shown with one decimal. So 9.0 precedes 10.0,
    // although "10" sorts before "9" as text.
    const da::FrequencyCounts counts = da::count_frequencies(cells);
    QStringList order;
    for (const da::FrequencyCount& value : counts.values)
        order << value.text;
    EXPECT_EQ(code_points(order),
              code_points({u"9.0"_s, u"10.0"_s, u"ب"_s, u"پ"_s, u"ت"_s, u"ز"_s, u"ژ"_s, u"ک"_s, u"گ"_s, u"ی"_s}));
}

// 1234 distinct numbers, given in descending order, and one empty cell. 1000 values are shown and
// 1234 − 1000 = 234 are hidden.
TEST(FrequencyTable, AThousandValuesAreShownAndTheRestNamedInANote)
{
    std::vector<QString> cells;
    for (int i = 1234; i >= 1; --i)
        cells.push_back(QString::number(i));
    cells.push_back(QString());
    const da::FrequencyTable result = da::frequency_table(cells);
    EXPECT_EQ(result.hidden, 234u);
    EXPECT_EQ(result.note.toUcs4(), u"234 مقدار دیگر نشان داده نشد."_s.toUcs4());
    ASSERT_EQ(result.table.rows.size(), 1002u) << "a thousand values, missing, total";
    // Values are shown ascending from the smallest, so the thousandth row holds 1000.
    EXPECT_EQ(result.table.rows[999][0].text, u"1000.0"_s);
    // 1000 of the 1234 cells that are not missing.
    EXPECT_EQ(result.table.rows[999][4].text, u"81.0"_s);
    // The one empty cell is 1/1235 ≈ 0.08% of all cells, shown as 0.1. The total counts it too,
    // giving 1235.
    EXPECT_EQ(texts_of(result.table.rows[1000]).mid(0, 3), (QStringList{u"گمشده"_s, u"1"_s, u"0.1"_s}));
    EXPECT_EQ(texts_of(result.table.rows[1001]).mid(0, 3), (QStringList{u"جمع"_s, u"1235"_s, u"100.0"_s}));
    EXPECT_EQ(result.counts.values.size(), 1234u);
}

TEST(FrequencyTable, NoMissingRowWithoutEmptyCellsAndNoSharesOfNothing)
{
    // " a" counts with "a", so trimming merges them and 2 of 3 is 66.7. Without empty cells there
    // is no missing row, so there are three rows: a, b and the total.
    const std::vector<QString> cells{u"a"_s, u" a"_s, u"b"_s};
    const da::FrequencyTable three = da::frequency_table(cells);
    ASSERT_EQ(three.table.rows.size(), 3u);
    EXPECT_EQ(texts_of(three.table.rows[0]), (QStringList{u"a"_s, u"2"_s, u"66.7"_s, u"66.7"_s, u"66.7"_s}));
    EXPECT_EQ(texts_of(three.table.rows[1]), (QStringList{u"b"_s, u"1"_s, u"33.3"_s, u"33.3"_s, u"100.0"_s}));

    // Only blank cells: a missing row with no valid or running percentage, since no value is
    // valid.
    const std::vector<QString> blank{u""_s, u"  "_s};
    const da::FrequencyTable missing = da::frequency_table(blank);
    ASSERT_EQ(missing.table.rows.size(), 2u);
    EXPECT_EQ(texts_of(missing.table.rows[0]), (QStringList{u"گمشده"_s, u"2"_s, u"100.0"_s, u""_s, u""_s}));

    // No cells at all: only the total row, with count 0 and no percentages.
    const da::FrequencyTable none = da::frequency_table(std::vector<QString>{});
    ASSERT_EQ(none.table.rows.size(), 1u);
    EXPECT_EQ(texts_of(none.table.rows[0]), (QStringList{u"جمع"_s, u"0"_s, u""_s, u""_s, u""_s}));
}

} // namespace
