// Value labels and missing codes: the parser of the user's codes, the frequency table with labels, codes and weights,
// and the data set that leaves missing codes out, weighs its rows and groups by labels.

#include "analysis/data_set.h"
#include "analysis/frequency_table.h"
#include "analysis/variable_codes.h"
#include "qstring_printing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The open ends LO, lowest, HI and highest are read as minus or plus this value.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Collects the texts of a row's cells in column order so a whole row compares in one expectation.
QStringList texts_of(const std::vector<da::TableCell>& row)
{
    QStringList texts;
    for (const da::TableCell& cell : row)
        texts << cell.text;
    return texts;
}

// Returns the message of the InvalidInput that parsing text throws, or an empty string when the
// text is accepted; other exception types pass through.
QString refusal(const QString& text)
{
    try {
        da::parse_missing_codes(text);
    } catch (const da::InvalidInput& refused) {
        return QString::fromUtf8(refused.what());
    }
    return {};
}

// Pieces split at Latin or Arabic commas and are trimmed; a hyphen after a number makes a range,
// so "-9--1" is -9 to -1 while "-5" and "1e-5" stay single values. Empty pieces, after a trailing
// comma or in a blank text, add nothing.
TEST(MissingCodes, ReadsValuesRangesAndOpenEnds)
{
    struct Case
    {
        QString text;
        std::vector<double> values;
        std::vector<std::pair<double, double>> ranges;
    };
    const std::vector<Case> cases{
        {u"99, 999"_s, {99, 999}, {}},
        {u"90-99"_s, {}, {{90, 99}}},
        {u" 90 - 99 ,0"_s, {0}, {{90, 99}}},
        {u"-9--1"_s, {}, {{-9, -1}}},
        {u"-5"_s, {-5}, {}},
        {u"1e-5"_s, {1e-5}, {}},
        {u"LO-5"_s, {}, {{-infinity, 5}}},
        {u"lowest - -1, 90-HI, 90-highest"_s, {}, {{-infinity, -1}, {90, infinity}, {90, infinity}}},
        {u"۹۹، ۹۸٫۵"_s, {99, 98.5}, {}}, // Persian digits, the Arabic comma and decimal separator
        {u"99,"_s, {99}, {}},
        {u"  "_s, {}, {}},
    };
    for (const Case& c : cases) {
        const da::MissingCodes codes = da::parse_missing_codes(c.text);
        EXPECT_EQ(codes.values, c.values) << c.text.toStdString();
        EXPECT_EQ(codes.ranges, c.ranges) << c.text.toStdString();
    }
}

// The message names only the offending piece ("abc", not the whole text). A start with no end, HI
// as a lower end and nan are unreadable; a range whose start exceeds its end has its own message.
TEST(MissingCodes, RefusesWhatDoesNotRead)
{
    EXPECT_EQ(refusal(u"99, abc"_s), da::missing_code_unreadable_text(u"abc"_s));
    EXPECT_EQ(da::missing_code_unreadable_text(u"abc"_s), u"«abc» عدد یا بازه نیست."_s);
    EXPECT_EQ(refusal(u"5-"_s), da::missing_code_unreadable_text(u"5-"_s));
    EXPECT_EQ(refusal(u"HI-5"_s), da::missing_code_unreadable_text(u"HI-5"_s));
    EXPECT_EQ(refusal(u"nan"_s), da::missing_code_unreadable_text(u"nan"_s));
    EXPECT_EQ(refusal(u"99-90"_s), da::missing_range_reversed_text(u"99-90"_s));
    EXPECT_EQ(da::missing_range_reversed_text(u"99-90"_s), u"در بازه «99-90» ابتدا از انتها بیشتر است."_s);
}

// Both ends belong to a range and the HI end includes infinity itself; -infinity is outside
// because no LO range is given, NaN matches nothing, and empty codes contain no value.
TEST(MissingCodes, ContainsTheValuesAndRangesWithTheirEnds)
{
    const da::MissingCodes codes = da::parse_missing_codes(u"-1, 90-99, 1000-HI"_s);
    for (double x : {-1.0, 90.0, 93.5, 99.0, 1000.0, infinity})
        EXPECT_TRUE(codes.contains(x)) << x;
    for (double x : {0.0, 89.99, 99.01, 999.0, -infinity, std::nan("")})
        EXPECT_FALSE(codes.contains(x)) << x;
    EXPECT_FALSE(da::MissingCodes{}.contains(0.0));
}

// Items are NAME=codes separated by semicolons; blank items and a trailing semicolon are skipped,
// spaces around the name trimmed. An item without a name or without '=' is refused with that
// item's text alone, and codes that do not read after a name are refused too.
TEST(MissingCodes, CommandLineFormByName)
{
    const auto variables = da::parse_missing_codes_option(u"قد=99,999; ;وزن = 90-99;"_s);
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0].first, u"قد"_s);
    EXPECT_EQ(variables[0].second.values, (std::vector<double>{99, 999}));
    EXPECT_EQ(variables[1].first, u"وزن"_s);
    EXPECT_EQ(variables[1].second.ranges, (std::vector<std::pair<double, double>>{{90, 99}}));
    for (const QString& item : {u"=5"_s, u"قد"_s}) {
        try {
            da::parse_missing_codes_option(u"A=1;"_s + item);
            ADD_FAILURE() << item.toStdString();
        } catch (const da::InvalidInput& refused) {
            EXPECT_EQ(QString::fromUtf8(refused.what()), da::missing_option_unreadable_text(item));
        }
    }
    EXPECT_EQ(da::missing_option_unreadable_text(u"قد"_s), u"«قد» به شکل NAME=99,999 نیست."_s);
    EXPECT_THROW(da::parse_missing_codes_option(u"A=1-x"_s), da::InvalidInput);
}

// Worked: the weight-0 row drops one 2; value 1 weighs 1 + 1 + 1 = 3, value 2 weighs 2, value 3
// weighs 1, code 9 weighs 3 and the blank 1, so 10 cases, 6 valid. Percent is of 10, valid percent
// of 6 (3 / 6 = 50.0, 2 / 6 = 33.3, 1 / 6 = 16.7) and cumulative runs over valid rows only; the
// code row gets neither.
TEST(FrequencyTableCodes, LabelsMissingCodesAndWeights)
{
    // 9 is a missing code; the row of weight 0 is left out, the others count by their weights.
    const std::vector<QString> cells{u"1"_s, u"2"_s, u"1"_s, u"9"_s, u""_s, u"2"_s, u"1"_s, u"3"_s};
    const std::vector<double> weights{1, 2, 1, 3, 1, 0, 1, 1};
    const da::ValueLabels labels{{1.0, u"مرد"_s}, {2.0, u"زن"_s}, {9.0, u"نامعلوم"_s}};
    // Values first, then ranges: 9 alone, no ranges.
    const da::MissingCodes missing{{9.0}, {}};
    const da::FrequencyTable result = da::frequency_table(cells, {&labels, &missing, weights});
    const da::ResultsTable& table = result.table;
    EXPECT_EQ(table.heading, (std::vector<QString>{u"مقدار"_s, u"برچسب"_s, u"فراوانی"_s, u"درصد"_s, u"درصد معتبر"_s,
                                                   u"درصد تجمعی"_s}));
    ASSERT_EQ(table.rows.size(), 6u);
    // 10 cases: 6 valid, 3 of the code 9 and 1 empty missing.
    EXPECT_EQ(texts_of(table.rows[0]), (QStringList{u"1.0"_s, u"مرد"_s, u"3"_s, u"30.0"_s, u"50.0"_s, u"50.0"_s}));
    EXPECT_EQ(texts_of(table.rows[1]), (QStringList{u"2.0"_s, u"زن"_s, u"2"_s, u"20.0"_s, u"33.3"_s, u"83.3"_s}));
    EXPECT_EQ(texts_of(table.rows[2]), (QStringList{u"3.0"_s, u""_s, u"1"_s, u"10.0"_s, u"16.7"_s, u"100.0"_s}));
    EXPECT_EQ(texts_of(table.rows[3]), (QStringList{u"9.0"_s, u"نامعلوم"_s, u"3"_s, u"30.0"_s, u""_s, u""_s}));
    EXPECT_EQ(texts_of(table.rows[4]), (QStringList{u"گمشده"_s, u""_s, u"4"_s, u"40.0"_s, u""_s, u""_s}));
    EXPECT_EQ(texts_of(table.rows[5]), (QStringList{u"جمع"_s, u""_s, u"10"_s, u"100.0"_s, u""_s, u""_s}));
    // The code's value cell still carries the number 9.
    EXPECT_EQ(table.rows[3][0].number, 9.0);
    // The codes are not among the values the bar chart draws.
    EXPECT_EQ(result.counts.values.size(), 3u);
    ASSERT_EQ(result.counts.missing_codes.size(), 1u);

    // Without labels or codes the table is today's: no label column, blank cells alone are missing.
    const da::FrequencyTable plain = da::frequency_table(cells, da::FrequencyOptions{});
    EXPECT_EQ(plain.table.heading.size(), 5u);
    EXPECT_EQ(texts_of(plain.table.rows[3]), (QStringList{u"9.0"_s, u"1"_s, u"12.5"_s, u"14.3"_s, u"100.0"_s}));

    // Labels and codes may be null; a negative weight is refused.
    const std::vector<double> negative{1, 2, 1, 3, 1, -2, 1, 1};
    EXPECT_THROW(da::frequency_table(cells, {nullptr, nullptr, negative}), da::InvalidInput);
}

// The class data of a questionnaire: "جنسیت" coded 1/2 with labels (2 met first), "قد" with the missing code 99, a
// weight column.
da::DataSet class_data(std::vector<QString> weights)
{
    std::vector<da::SourceColumn> columns{
        {u"A"_s, u"جنسیت"_s, false, {u"2"_s, u"1"_s, u"2"_s, u"1"_s, u"2"_s, u"1"_s, u"3"_s}, {}},
        {u"B"_s, u"قد"_s, false, {u"17"_s, u"15"_s, u"99"_s, u"18"_s, u"12"_s, u"99"_s, u""_s}, {}},
        {u"C"_s, u"وزن"_s, false, std::move(weights), {}},
    };
    da::DataSet data = da::make_data_set(std::move(columns));
    data.columns[0].value_labels = {{1.0, u"مرد"_s}, {2.0, u"زن"_s}};
    data.columns[1].missing = da::parse_missing_codes(u"99"_s);
    return data;
}

// Variable 1 is the second column; the default options select the mean alone.
da::DataSetRequest mean_of_height()
{
    da::DataSetRequest request;
    request.variables = {1};
    request.options = da::default_analysis_options(); // the mean alone
    return request;
}

// The two 99s make the count in the note; the blank seventh cell does not add to it.
TEST(DataSetCodes, MissingCodesAreLeftOutAndCounted)
{
    const da::DataSet data = class_data({});
    const da::DataSetResults results = da::compute_data_set(data, mean_of_height());
    // 17, 15, 18, 12: not the 43.33 that the two 99s would give.
    EXPECT_EQ(results.table.rows.at(0).at(1).text, u"15.50"_s);
    EXPECT_EQ(results.note, u"قد: 2 مقدار گمشده"_s);
}

// Worked: code 1 has 15 with weight 2 and 18 with weight 1, mean (30 + 18) / 3 = 16.00; code 2
// keeps only 17, as 12 has weight 0 and 99 is a code. The note counts the 99s by weight, 3 + 5 =
// 8. Groups follow code order 1, 2, 3 though 2 is met first, and the unlabelled 3 shows its value.
TEST(DataSetCodes, GroupsByLabelsInCodeOrderAndWeighsTheRows)
{
    // Row 5 (12) has weight 0; the 99s, of weights 3 and 5, are missing.
    const da::DataSet data = class_data({u"1"_s, u"2"_s, u"3"_s, u"1"_s, u"0"_s, u"5"_s, u""_s});
    da::DataSetRequest request = mean_of_height();
    request.group = 0;
    request.weight = 2;
    auto options = da::default_analysis_options();
    options[16].second = true; // the count
    request.options = options;
    const da::DataSetResults results = da::compute_data_set(data, request);
    EXPECT_EQ(results.groups, (std::vector<QString>{u"مرد"_s, u"زن"_s, u"3.0"_s}));
    ASSERT_EQ(results.table.rows.size(), 6u);
    // Rows 0 to 2 are the means per group and rows 3 to 5 the counts; mid(1) skips the first
    // column.
    EXPECT_EQ(texts_of(results.table.rows[0]).mid(1), (QStringList{u"مرد"_s, u"16.00"_s})); // 15, 15, 18
    EXPECT_EQ(texts_of(results.table.rows[1]).mid(1), (QStringList{u"زن"_s, u"17.00"_s}));  // 17
    // Group 3 has no value in this column, so only its group cell is checked.
    EXPECT_EQ(texts_of(results.table.rows[2]).mid(1, 1), (QStringList{u"3.0"_s}));
    EXPECT_EQ(texts_of(results.table.rows[3]).mid(1), (QStringList{u"مرد"_s, u"3"_s}));
    EXPECT_EQ(texts_of(results.table.rows[4]).mid(1), (QStringList{u"زن"_s, u"1"_s}));
    EXPECT_EQ(results.note, u"قد: 8 مقدار گمشده"_s);

    // A row that enters a list without a whole weight >= 0 stops everything; row 7 has no height and needs none.
    for (const auto& [weights, row] : std::vector<std::pair<std::vector<QString>, int>>{
             {{u"1"_s, u"2"_s, u"3"_s, u"-1"_s, u"0"_s, u"5"_s, u""_s}, 4},
             {{u"1"_s, u"2.5"_s, u"3"_s, u"1"_s, u"0"_s, u"5"_s, u""_s}, 2},
             {{u"1"_s, u"2"_s, u"3"_s, u"1"_s, u"0"_s, u""_s, u""_s}, 6},
             {{u"x"_s, u"2"_s, u"3"_s, u"1"_s, u"0"_s, u"5"_s, u""_s}, 1}}) {
        try {
            da::compute_data_set(class_data(weights), request);
            ADD_FAILURE() << "row " << row;
        } catch (const da::DataSetError& refused) {
            // The message must equal invalid_weight_text for that row.
            EXPECT_EQ(QString::fromUtf8(refused.what()), da::invalid_weight_text(std::size_t(row)));
        }
    }
}

} // namespace
