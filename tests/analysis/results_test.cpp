// Result texts, labels and the results table for hand-worked value lists.

#include "analysis/results.h"
#include "qstring_printing.h"
#include "values/progress.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Fed into lists to check IEEE behaviour: the expected texts show infinities surviving as "inf"
// and inf minus inf turning into "nan".
constexpr double inf = std::numeric_limits<double>::infinity();
// A quiet NaN compares unequal to every value, itself included, which the mode cases rely on.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Expected text of the mode (measure 3) whenever no value occurs twice, as in {5} or {1, 2, 3}.
const QString no_repetition = QStringLiteral("N/A (تکراری وجود ندارد)");
// The bare N/A text, expected for example for variance and standard deviation of a single value
// and for the coefficient of variation when the mean is zero.
const QString not_computable = QStringLiteral("N/A");

// Option names in their fixed order.
const std::vector<QString> option_names{
    QStringLiteral("میانگین"),
    QStringLiteral("میانه"),
    QStringLiteral("مد"),
    QStringLiteral("واریانس"),
    QStringLiteral("انحراف معیار"),
    QStringLiteral("چولگی"),
    QStringLiteral("کورتوسیس"),
    QStringLiteral("دامنه"),
    QStringLiteral("چارک اول"),
    QStringLiteral("چارک سوم"),
    QStringLiteral("محدوده بین چارکی"),
    QStringLiteral("ضریب تغییرات"),
    QStringLiteral("همبستگی پیرسون"),
    QStringLiteral("شناسایی داده‌های پرت"),
    QStringLiteral("میانگین بدون داده پرت"),
    QStringLiteral("میانه بدون داده پرت"),
    QStringLiteral("تعداد"),
    QStringLiteral("کمینه"),
    QStringLiteral("بیشینه"),
    QStringLiteral("مجموع"),
    QStringLiteral("خطای معیار میانگین"),
    QStringLiteral("فاصله اطمینان 95% میانگین"),
    QStringLiteral("چولگی نمونه"),
    QStringLiteral("کورتوسیس نمونه"),
    QStringLiteral("آزمون نرمال بودن شاپیرو-ویلک"),
};
// Result 14 carries this label instead of option name 14; it is the only result whose label
// differs from its option.
const QString outliers_label = QStringLiteral("داده‌های پرت");

// Selects by 1-based measure number: option i (0-based) is on exactly when i + 1 is in numbers, so
// {1, 2, 3} turns on the first three and every other option is off, the default-selected mean
// included. Numbers outside 1 to options.size() select nothing.
da::AnalysisOptions options_with(const std::set<int>& numbers)
{
    da::AnalysisOptions options = da::default_analysis_options();
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i].second = numbers.count(static_cast<int>(i) + 1) > 0;
    return options;
}

// Measures 1 to 16 on and the further options 17 to 25 off, so compute_results returns exactly
// sixteen results.
const std::set<int> all_sixteen{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The defaults hold 25 name and flag pairs; further_options_start must index option 17, the first
// further measure, and only index 0 starts selected.
TEST(AnalysisOptions, TwentyFiveNamesInOrderWithOnlyTheMeanSelected)
{
    const da::AnalysisOptions options = da::default_analysis_options();
    ASSERT_EQ(options.size(), 25u);
    ASSERT_EQ(options.size(), option_names.size());
    EXPECT_EQ(options[da::further_options_start].first, option_names[16]);
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].first, option_names[i]) << "option " << i + 1;
        EXPECT_EQ(options[i].second, i == 0) << "option " << i + 1;
    }
}

// Labels do not depend on the values, so a two-value list is enough; result 14 (index 13) must
// carry outliers_label.
TEST(ComputeResults, LabelsFollowTheOptionsExceptForOutliers)
{
    const da::Computation computation = da::compute_results(options_with(all_sixteen), std::vector<double>{1, 2});
    ASSERT_EQ(computation.results.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(computation.results[i].label, i == 13 ? outliers_label : option_names[i]) << "result " << i + 1;
}

// Expected texts by measure number (1 to 16), all sixteen options selected.
struct TextCase
{
    // Shown by SCOPED_TRACE so a failing expectation names its case.
    const char* name;
    std::vector<double> values;
    // Only the measures listed here are checked; a measure missing from the map may hold any text.
    std::map<int, QString> expected;
};

// Worked, eight values: mean 40 / 8 = 5.00; median (4 + 5) / 2 = 4.50; sample variance 32 / 7 =
// 4.57 and its root 2.14; range 9 - 2 = 7.00; first quartile at position 0.25 x 7 = 1.75 between
// two 4s gives 4.00, third at 5.25 gives 5 + 0.25 x (7 - 5) = 5.50, so the interquartile range is
// 1.50; coefficient of variation 2.14 / 5 = 0.43. Fixed2 results print two decimals, the mode one.
TEST(ComputeResults, TextsOfHandWorkedLists)
{
    // More traces: {-2, -4} has mean -3 and standard deviation sqrt(2) = 1.414, so the coefficient
    // of variation is 1.414 / -3 = -0.47; in {1e20, 1, -1e20} a plain left-to-right sum would lose
    // the 1 and give mean 0, but 1 / 3 = 0.33 is expected; with {1, 2, inf} the first quartile at
    // position 0.5 lies between 1 and 2 (1.50) while the third quartile reaches inf; with {inf,
    // -inf} the median (inf + -inf) / 2 is nan yet the range inf - (-inf) is inf.
    const std::vector<TextCase> cases{
        {"single value",
         {5},
         {{1, "5.00"},
          {2, "5.00"},
          {3, no_repetition},
          {4, not_computable},
          {5, not_computable},
          {6, "nan"},
          {7, "nan"},
          {8, "0.00"},
          {9, "5.00"},
          {10, "5.00"},
          {11, "0.00"},
          {12, not_computable},
          {13, "nan"},
          {14, "[]"},
          {15, "5.00"},
          {16, "5.00"}}},
        {"three equal values",
         {3, 3, 3},
         {{3, "3.0"}, {4, "0.00"}, {5, "0.00"}, {6, "nan"}, {7, "nan"}, {12, "0.00"}, {13, "nan"}, {14, "[]"}}},
        {"eight values",
         {2, 4, 4, 4, 5, 5, 7, 9},
         {{1, "5.00"},
          {2, "4.50"},
          {3, "4.0"},
          {4, "4.57"},
          {5, "2.14"},
          {6, "0.66"},
          {7, "-0.22"},
          {8, "7.00"},
          {9, "4.00"},
          {10, "5.50"},
          {11, "1.50"},
          {12, "0.43"},
          {13, "0.93"},
          {14, "[]"},
          {15, "5.00"},
          {16, "4.50"}}},
        {"tie for the mode goes to the first occurrence", {3, 1, 1, 3}, {{3, "3.0"}}},
        {"no repetition", {1, 2, 3}, {{3, no_repetition}, {13, "1.00"}}},
        {"zero and negative zero are one value, shown as met first", {-0.0, 1, 0.0}, {{3, "-0.0"}}},
        {"NaN equals nothing, not even itself", {nan_value, nan_value, 2}, {{3, no_repetition}}},
        {"mean zero", {-1, 1}, {{12, not_computable}}},
        {"negative mean", {-2, -4}, {{12, "-0.47"}}},
        {"small terms survive large ones in the mean", {1e20, 1, -1e20}, {{1, "0.33"}}},
        {"one outlier among ten", {1, 1, 1, 1, 1, 1, 1, 1, 1, 5}, {{14, "[5.0]"}, {15, "1.00"}, {16, "1.00"}}},
        {"six values can hold an outlier", {0, 0, 0, 0, 0, 1}, {{14, "[1.0]"}, {15, "0.00"}, {16, "0.00"}}},
        {"five values cannot", {0, 0, 0, 0, 1}, {{14, "[]"}, {15, "0.20"}, {16, "0.00"}}},
        {"repeated outliers are all listed, in list order",
         {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -10, 10},
         {{14, "[10.0, -10.0, 10.0]"}, {15, "0.00"}}},
        // IEEE arithmetic for infinities and NaN: order statistics stay where the order puts them.
        {"positive infinity",
         {1, 2, inf},
         {{1, "inf"},
          {2, "2.00"},
          {3, no_repetition},
          {4, "nan"},
          {5, "nan"},
          {6, "nan"},
          {7, "nan"},
          {8, "inf"},
          {9, "1.50"},
          {10, "inf"},
          {11, "inf"},
          {12, "nan"},
          {13, "nan"},
          {14, "[]"},
          {15, "inf"},
          {16, "2.00"}}},
        {"both infinities",
         {inf, -inf},
         {{1, "nan"}, {2, "nan"}, {4, "nan"}, {8, "inf"}, {9, "nan"}, {10, "nan"}, {14, "[]"}}},
        {"repeated infinity is the mode", {inf, 1, inf}, {{3, "inf"}, {1, "inf"}}},
        {"NaN among the values",
         {nan_value, 1, 1},
         {{1, "nan"},
          {2, "nan"},
          {3, "1.0"},
          {4, "nan"},
          {8, "nan"},
          {9, "nan"},
          {11, "nan"},
          {12, "nan"},
          {13, "nan"},
          {14, "[]"},
          {15, "nan"},
          {16, "nan"}}},
        // A zero spread over a negative mean keeps the sign of the quotient.
        {"equal negative values", {-3, -3, -3}, {{12, "-0.00"}, {4, "0.00"}}},
    };
    // Every case runs with all sixteen measures on, so measure number n is always at index n - 1.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const da::Computation computation = da::compute_results(options_with(all_sixteen), c.values);
        ASSERT_EQ(computation.results.size(), 16u);
        for (const auto& [number, text] : c.expected)
            EXPECT_EQ(da::result_text(computation.results[static_cast<std::size_t>(number - 1)].value), text)
                << "measure " << number;
    }
}

// With only the first three selected the results shrink to three, kept in option order, and the
// outlier search is skipped, which outliers_examined reports.
TEST(ComputeResults, OnlySelectedMeasuresInOptionOrder)
{
    const da::Computation computation =
        da::compute_results(options_with({1, 2, 3}), std::vector<double>{2, 4, 4, 4, 5, 5, 7, 9});
    ASSERT_EQ(computation.results.size(), 3u);
    EXPECT_EQ(computation.results[0].label, option_names[0]);
    EXPECT_EQ(da::result_text(computation.results[0].value), u"5.00");
    EXPECT_EQ(computation.results[1].label, option_names[1]);
    EXPECT_EQ(da::result_text(computation.results[1].value), u"4.50");
    EXPECT_EQ(computation.results[2].label, option_names[2]);
    EXPECT_EQ(da::result_text(computation.results[2].value), u"4.0");
    EXPECT_FALSE(computation.outliers_examined);
}

// Measures 15 and 16 depend on the outlier search: selected without 14 they are dropped silently,
// not refused, leaving no results at all.
TEST(ComputeResults, MeansWithoutOutliersNeedOutlierDetection)
{
    const std::vector<double> values{1, 1, 1, 1, 1, 1, 1, 1, 1, 5};
    const da::Computation without_detection = da::compute_results(options_with({15, 16}), values);
    EXPECT_TRUE(without_detection.results.empty());
    EXPECT_FALSE(without_detection.outliers_examined);

    const da::Computation detection_only = da::compute_results(options_with({14}), values);
    ASSERT_EQ(detection_only.results.size(), 1u);
    EXPECT_EQ(detection_only.results[0].label, outliers_label);
    EXPECT_EQ(da::result_text(detection_only.results[0].value), u"[5.0]");

    // With 14 and 16, the second result is the median without outliers: removing the 5 leaves nine
    // ones, median 1.00.
    const da::Computation with_median = da::compute_results(options_with({14, 16}), values);
    ASSERT_EQ(with_median.results.size(), 2u);
    EXPECT_EQ(with_median.results[1].label, option_names[15]);
    EXPECT_EQ(da::result_text(with_median.results[1].value), u"1.00");
}

// is_outlier holds one flag per input value, in input order; here only the last value, the 5, is
// flagged.
TEST(ComputeResults, OutlierFlagsPerValue)
{
    const std::vector<double> values{1, 1, 1, 1, 1, 1, 1, 1, 1, 5};
    const da::Computation computation = da::compute_results(options_with({14}), values);
    ASSERT_TRUE(computation.outliers_examined);
    const std::vector<bool> expected{false, false, false, false, false, false, false, false, false, true};
    EXPECT_EQ(computation.is_outlier, expected);

    // When the search runs but finds nothing, the flags still cover all five values.
    const da::Computation none = da::compute_results(options_with({14}), std::vector<double>{0, 0, 0, 0, 1});
    ASSERT_TRUE(none.outliers_examined);
    EXPECT_EQ(none.is_outlier, std::vector<bool>(5, false));
}

// Each list holds NaN or infinities or, like 1e308 + 1e308, overflows in its sums; all sixteen
// measures must still come back with a non-empty text.
TEST(ComputeResults, NonFiniteValuesNeverFail)
{
    const std::vector<std::vector<double>> lists{{nan_value},
                                                 {inf},
                                                 {-inf},
                                                 {inf, -inf, nan_value},
                                                 {inf, inf, inf, inf, inf, inf, 1},
                                                 {nan_value, nan_value},
                                                 {1e308, -1e308, 1e308, 0, 0, 0, 0},
                                                 {-inf, 0, 0, 0, 0, 0, 0, 0}};
    for (const auto& values : lists) {
        // Declared outside EXPECT_NO_THROW so it is still in scope for the checks after the macro.
        da::Computation computation;
        EXPECT_NO_THROW(computation = da::compute_results(options_with(all_sixteen), values));
        ASSERT_EQ(computation.results.size(), 16u);
        for (const da::Result& item : computation.results)
            EXPECT_FALSE(da::result_text(item.value).isEmpty()) << item.label.toStdString();
    }
}

// An empty list is refused even when only the mean is asked for; the exception's message and
// no_data_entered_text must be the same UTF-8 text.
TEST(ComputeResults, EmptyListIsInvalidInput)
{
    try {
        da::compute_results(options_with({1}), std::vector<double>{});
        // Reached only if compute_results returns normally; FAIL ends the test there.
        FAIL() << "no exception";
    } catch (const da::InvalidInput& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("هیچ داده‌ای وارد نشده است."));
    }
    EXPECT_EQ(da::no_data_entered_text(), QStringLiteral("هیچ داده‌ای وارد نشده است."));
}

// All 25 options on. The observer cancels from inside its own callback at the first fraction of at
// least one half; the computation must then throw Cancelled at its next check, before any fraction
// of 0.75 or more is reported.
TEST(ComputeResults, StopsBetweenMeasuresOnceItsTokenIsCancelled)
{
    da::AnalysisOptions options = da::default_analysis_options();
    for (auto& option : options)
        option.second = true;
    const std::vector<double> values = {1, 2, 3, 4, 50};
    da::Progress progress;
    std::vector<double> seen;
    progress.set_observer([&](double fraction) {
        seen.push_back(fraction);
        if (fraction >= 0.5) progress.cancel();
    });
    EXPECT_THROW(da::compute_results(options, values, &progress), da::Cancelled);
    // At least two reports show the check runs between measures, not only once at the start.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(seen.back(), 0.75);

    // A token never cancelled runs to completion and reports once per selected measure, 25 times
    // here.
    da::Progress untouched;
    std::size_t checks = 0;
    untouched.set_observer([&](double) { ++checks; });
    EXPECT_EQ(da::compute_results(options, values, &untouched).results.size(), options.size());
    EXPECT_EQ(checks, options.size()); // one check before each measure
}

// A cell holds its number when a spreadsheet showing the number with the cell's decimals shows the cell's text.
TEST(ResultsTable, ACellKeepsItsNumberWhenASpreadsheetShowsItAlike)
{
    struct Case
    {
        da::ResultValue value;
        QString text;
        std::optional<double> number;
        // Checked only when number is set; a text-only cell has no decimals to compare.
        int decimals;
    };
    // A nullopt number makes the cell text only: non-finite values, lists, intervals, reasons,
    // -0.00, 1e+16, and 12345678901234568.00, whose digits exceed what a double holds exactly.
    const Case cases[] = {
        {da::Fixed2{168.295}, "168.29", 168.295, 2}, // the number whole, not as rounded for the text
        {da::Fixed2{-2.5}, "-2.50", -2.5, 2},
        {da::Exact{0.125}, "0.125", 0.125, 3},
        {da::Exact{4}, "4.0", 4.0, 1},
        {da::Count{12}, "12", 12.0, 0},
        {da::Fixed2{-0.001}, "-0.00", std::nullopt, 0}, // a spreadsheet shows 0.00
        {da::Fixed2{nan_value}, "nan", std::nullopt, 0},
        {da::Fixed2{-inf}, "-inf", std::nullopt, 0},
        {da::Exact{1e16}, "1e+16", std::nullopt, 0},
        {da::Fixed2{12345678901234567.0}, "12345678901234568.00", std::nullopt, 0}, // beyond a double's digits
        {da::Fixed2{123456789012.5}, "123456789012.50", 123456789012.5, 2},
        {std::vector<double>{1, 2.5}, "[1.0, 2.5]", std::nullopt, 0},
        {da::Interval{1, 2}, "[1.00, 2.00]", std::nullopt, 0},
        {da::Unavailable::not_computable, not_computable, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const da::TableCell cell = da::result_cell(c.value);
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.number, c.number);
        if (c.number) {
            EXPECT_EQ(cell.decimals, c.decimals);
        }
    }
}

// results_table takes label and value pairs; each row is two cells, label then value text, and the
// label cell never carries a number.
TEST(ResultsTable, OneRowPerResultUnderTheHeading)
{
    const da::ResultsTable table =
        da::results_table({{"a", da::Fixed2{1}}, {"b", da::Exact{0.1}}, {"c", std::vector<double>{1, 2.5}}});
    EXPECT_EQ(table.heading, (std::vector<QString>{QStringLiteral("نام"), QStringLiteral("مقدار")}));
    ASSERT_EQ(table.rows.size(), 3u);
    const std::vector<std::pair<QString, QString>> texts = {{"a", "1.00"}, {"b", "0.1"}, {"c", "[1.0, 2.5]"}};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(table.rows[i].size(), 2u);
        EXPECT_EQ(table.rows[i][0].text, texts[i].first);
        EXPECT_FALSE(table.rows[i][0].number) << "a label is a text";
        EXPECT_EQ(table.rows[i][1].text, texts[i].second);
    }
    // An empty result list gives no rows.
    EXPECT_TRUE(da::results_table({}).rows.empty());
}

// For the single value {5} every value cell is non-empty, and row 3, the variance, is the bare
// N/A.
TEST(ResultsTable, SixteenResultsInOptionOrderWithTheOutliersLabel)
{
    const da::Computation computation = da::compute_results(options_with(all_sixteen), std::vector<double>{5});
    const da::ResultsTable table = da::results_table(computation.results);
    ASSERT_EQ(table.rows.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(table.rows[i][0].text, i == 13 ? outliers_label : option_names[i]);
        EXPECT_FALSE(table.rows[i][1].text.isEmpty());
    }
    EXPECT_EQ(table.rows[3][1].text, not_computable);
}

// Only measure 1 of the sixteen is on, so it comes first and results 1 to 8 are options 17 to 24;
// the count prints as "8" without decimals and the interval as [3.21, 6.79].
TEST(FurtherStatistics, TextsOfASmallListAfterTheSixteen)
{
    // 2, 4, 4, 4, 5, 5, 7, 9: n = 8, sum 40, mean 5, s^2 = 32/7, s / sqrt(8) = 0.7559..., t(0.975, 7) = 2.3646...
    // so the interval is 5 -/+ 1.7875...; g1 = 0.65625, g2 = -0.21875 (by hand from the central moments 4, 10.5,
    // 44.5), G1 = g1 sqrt(56) / 6 = 0.8184..., G2 = (9 g2 + 6) 7 / 30 = 0.9406...
    const da::Computation computation = da::compute_results(options_with({1, 17, 18, 19, 20, 21, 22, 23, 24}),
                                                            std::vector<double>{2, 4, 4, 4, 5, 5, 7, 9});
    const std::vector<QString> expected{"5.00", "8", "2.00", "9.00", "40.00", "0.76", "[3.21, 6.79]", "0.82", "0.94"};
    ASSERT_EQ(computation.results.size(), expected.size());
    EXPECT_EQ(computation.results[0].label, option_names[0]) << "the sixteen come first";
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(da::result_text(computation.results[i].value), expected[i]) << "result " << i;
    // Result i for i >= 1 is option 16 + i, whose name sits at index 15 + i.
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_EQ(computation.results[i].label, option_names[15 + i]);
}

// Each further measure names why it cannot be computed, and the order of the checks shows: for {3,
// 3, 3} G2 asks for four values rather than reporting equal data, while for 5001 equal ones
// Shapiro-Wilk reports the range before the equality.
TEST(FurtherStatistics, NotAvailableTextsSayWhy)
{
    const QString two = QStringLiteral("N/A (حداقل دو داده لازم است)"),
                  three = QStringLiteral("N/A (حداقل سه داده لازم است)"),
                  four = QStringLiteral("N/A (حداقل چهار داده لازم است)"),
                  equal = QStringLiteral("N/A (همه داده‌ها برابرند)"),
                  range = QStringLiteral("N/A (فقط برای 3 تا 5000 داده)");
    struct Case
    {
        std::vector<double> values;
        std::vector<QString> expected; // standard error, interval, G1, G2, Shapiro-Wilk
    };
    // Worked: {1, 2} has mean 1.5 and s = 0.7071, so the standard error is 0.7071 / sqrt(2) =
    // 0.50; with t(0.975, 1) = 12.706 the half width is 6.35, giving [-4.85, 7.85]. Equal values
    // give a zero error and an interval of width zero.
    const std::vector<Case> cases{
        {{5}, {two, two, three, four, range}},
        {{1, 2}, {"0.50", "[-4.85, 7.85]", three, four, range}},
        {{3, 3, 3}, {"0.00", "[3.00, 3.00]", equal, four, equal}},
        {{1, 1, 1, 1, 1}, {"0.00", "[1.00, 1.00]", equal, equal, equal}},
        {std::vector<double>(5001, 1.0), {"0.00", "[1.00, 1.00]", equal, equal, range}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        const da::Computation computation = da::compute_results(options_with({21, 22, 23, 24, 25}), c.values);
        ASSERT_EQ(computation.results.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(da::result_text(computation.results[i].value), c.expected[i]) << "result " << i;
    }
    // Shapiro-Wilk on 5001 distinct values is out of its range too; the count stays a plain number.
    std::vector<double> many(5001);
    // i * i % 97 repeats values but is not constant (0, 1, 4, ...), so the equality reason cannot
    // apply and only the range rule refuses the test.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<double>(i * i % 97);
    const da::Computation computation = da::compute_results(options_with({17, 25}), many);
    // The count prints as a plain integer.
    EXPECT_EQ(da::result_text(computation.results[0].value), QStringLiteral("5001"));
    EXPECT_EQ(da::result_text(computation.results[1].value), range);
}

// Options 17 to 25, every further measure; each list holds a NaN or an infinity, yet nothing
// throws, the count stays 4 and every text is non-empty.
TEST(FurtherStatistics, NonFiniteValuesGiveIeeeTextsNotFailures)
{
    std::vector<int> further(9);
    for (int i = 0; i < 9; ++i)
        further[static_cast<std::size_t>(i)] = 17 + i;
    for (const std::vector<double>& values :
         {std::vector<double>{1, nan_value, 3, 4}, std::vector<double>{1, inf, 3, 4},
          std::vector<double>{-inf, inf, 0, 1}}) {
        da::Computation computation;
        EXPECT_NO_THROW(computation = da::compute_results(options_with({further.begin(), further.end()}), values));
        ASSERT_EQ(computation.results.size(), 9u);
        EXPECT_EQ(da::result_text(computation.results[0].value), QStringLiteral("4"));
        for (const da::Result& result : computation.results)
            EXPECT_FALSE(da::result_text(result.value).isEmpty());
    }
}

} // namespace
