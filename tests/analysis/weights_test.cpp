// Frequency weights: every measure against weighted_fixture.txt (pandas, numpy and scipy on the list with each value
// repeated by its weight, the mean and sum as exact fractions), against the program's own measures of the repeated
// list, the exact sums at weights no repetition could reach, and the refused weights.

#include "analysis/further_measures.h"
#include "analysis/results.h"
#include "qstring_printing.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// number_of returns it for any result that is not a plain number.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// All 25 on, so result k is option k + 1 and matches keys[k].
da::AnalysisOptions all_options()
{
    da::AnalysisOptions options = da::default_analysis_options();
    for (auto& option : options)
        option.second = true;
    return options;
}

// from_chars reads without a locale, "inf" and "nan" included; a failed or partial read records a
// test failure yet returns the value, 0.0 when nothing was read, so the test goes on.
double read_double(const QString& text)
{
    const std::string bytes = text.toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size()) ADD_FAILURE() << "unreadable value " << bytes;
    return value;
}

// Space-separated numbers; repeated spaces make no empty pieces.
std::vector<double> read_doubles(const QString& text)
{
    std::vector<double> values;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts))
        values.push_back(read_double(piece));
    return values;
}

struct FixtureCase
{
    std::vector<double> values;
    std::vector<double> weights;
    std::map<QString, QString> expected;
};

// Each line is key, tab, value; lines starting with # are skipped. A values line opens a new case
// and weights and every other key fill the last case, so each case must begin with its values
// line.
std::vector<FixtureCase> read_fixture()
{
    // DA_TEST_DATA_DIR is a string literal joined to the file name at compile time.
    QFile file(QStringLiteral(DA_TEST_DATA_DIR "/weighted_fixture.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
        return {};
    }
    std::vector<FixtureCase> cases;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'#')) continue;
        const qsizetype tab = line.indexOf(u'\t');
        const QString key = line.left(tab);
        const QString value = line.mid(tab + 1);
        if (key == u"values"_s)
            cases.push_back({read_doubles(value), {}, {}});
        else if (key == u"weights"_s)
            cases.back().weights = read_doubles(value);
        else
            cases.back().expected[key] = value;
    }
    return cases;
}

// The number a result holds, NaN for a reason.
double number_of(const da::ResultValue& value)
{
    if (const auto* fixed = std::get_if<da::Fixed2>(&value)) return fixed->value;
    if (const auto* exact = std::get_if<da::Exact>(&value)) return exact->value;
    if (const auto* count = std::get_if<da::Count>(&value)) return static_cast<double>(count->n);
    return nan_value;
}

// The tolerance is relative above magnitude 1 and absolute below: with 1e-9, expected 0.5 allows
// 1e-9 and expected 2000 allows 2e-6.
void expect_close(double actual, double expected, double relative, const QString& what)
{
    EXPECT_NEAR(actual, expected, relative * std::max(1.0, std::abs(expected))) << what.toStdString();
}

// Each value appears weights[i] times, truncated to a whole count; weights must be at least as
// long as values.
std::vector<double> repeated(const std::vector<double>& values, const std::vector<double>& weights)
{
    std::vector<double> list;
    for (std::size_t i = 0; i < values.size(); ++i)
        list.insert(list.end(), static_cast<std::size_t>(weights[i]), values[i]);
    return list;
}

// Each fixture case runs all 25 measures with its weights and compares every result with the
// fixture's text for the same key.
TEST(WeightedMeasures, MatchPandasOnTheRepeatedList)
{
    const std::vector<FixtureCase> cases = read_fixture();
    ASSERT_EQ(cases.size(), 9u);
    // The results in option order, with the keys of the fixture (the interval and the test hold two numbers).
    const QStringList keys{u"mean"_s,
                           u"median"_s,
                           u"mode"_s,
                           u"variance"_s,
                           u"standard_deviation"_s,
                           u"skewness"_s,
                           u"kurtosis"_s,
                           u"range"_s,
                           u"first_quartile"_s,
                           u"third_quartile"_s,
                           u"interquartile_range"_s,
                           u"coefficient_of_variation"_s,
                           u"pearson"_s,
                           u"outliers"_s,
                           u"mean_without_outliers"_s,
                           u"median_without_outliers"_s,
                           u"count"_s,
                           u"minimum"_s,
                           u"maximum"_s,
                           u"sum"_s,
                           u"standard_error"_s,
                           u"confidence_interval"_s,
                           u"sample_skewness"_s,
                           u"sample_kurtosis"_s,
                           u"shapiro_wilk"_s};
    for (const FixtureCase& c : cases) {
        const da::Computation computation = da::compute_results(all_options(), c.values, c.weights);
        ASSERT_EQ(computation.results.size(), std::size_t(keys.size()));
        // The first value tells the cases apart in failure messages.
        const QString list = u"values "_s + QString::number(c.values.front());
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const QString& key = keys[k];
            const da::ResultValue& value = computation.results[std::size_t(k)].value;
            const QString what = list + u" "_s + key;
            if (key == u"confidence_interval"_s) {
                // Its middle is the exact mean; its half width carries the t quantile of Boost against scipy's.
                const auto& interval = std::get<da::Interval>(value);
                const double lower = read_double(c.expected.at(u"ci_lower"_s));
                const double upper = read_double(c.expected.at(u"ci_upper"_s));
                // The midpoint is held to 1e-12 relative, the half width only to 1e-8.
                expect_close((interval.upper + interval.lower) / 2, (upper + lower) / 2, 1e-12, what);
                expect_close((interval.upper - interval.lower) / 2, (upper - lower) / 2, 1e-8, what);
            } else if (key == u"shapiro_wilk"_s) {
                if (c.expected.at(u"shapiro_w"_s) == u"none"_s) {
                    // A fixture value of none means the case count lies outside 3 to 5000;
                    // continue moves to the next key.
                    EXPECT_EQ(std::get<da::Unavailable>(value), da::Unavailable::outside_3_to_5000)
                        << what.toStdString();
                    continue;
                }
                const auto& test = std::get<da::ShapiroWilk>(value);
                EXPECT_NEAR(test.w, read_double(c.expected.at(u"shapiro_w"_s)), 1e-5) << what.toStdString();
                const double p = read_double(c.expected.at(u"shapiro_p"_s));
                // The p-value tolerance is 1e-6 absolute plus 1e-4 relative.
                EXPECT_NEAR(test.p, p, 1e-6 + 1e-4 * p) << what.toStdString();
            } else if (key == u"outliers"_s) {
                const QString expected = c.expected.at(key);
                const std::vector<double> outliers =
                    expected == u"none"_s ? std::vector<double>{} : read_doubles(expected);
                // The outlier list must match exactly, none meaning an empty list.
                EXPECT_EQ(std::get<std::vector<double>>(value), outliers) << what.toStdString();
            } else if (key == u"mode"_s) {
                if (c.expected.at(key) == u"none"_s) {
                    EXPECT_EQ(std::get<da::Unavailable>(value), da::Unavailable::no_repetition);
                } else {
                    // The mode is an Exact and must equal the fixture's value exactly.
                    EXPECT_EQ(std::get<da::Exact>(value).value, read_double(c.expected.at(key))) << what.toStdString();
                }
            } else if (key == u"mean"_s || key == u"sum"_s || key == u"mean_without_outliers"_s || key == u"count"_s ||
                       key == u"minimum"_s || key == u"maximum"_s || key == u"range"_s) {
                // Exact: the sums are rounded once, the rest are values of the list.
                EXPECT_EQ(number_of(value), read_double(c.expected.at(key))) << what.toStdString();
            } else {
                // Every other measure, variance, skewness, kurtosis and quartiles among them, to
                // 1e-9 relative.
                expect_close(number_of(value), read_double(c.expected.at(key)), 1e-9, what);
            }
        }
    }
}

TEST(WeightedMeasures, AgreeWithTheRepeatedListInTheProgram)
{
    // Random lists with ties, zero weights and an outlier; every result of the weighted list against the plain
    // measures of the repeated one: the texts alike, the order statistics and exact sums equal.
    std::mt19937 generator(32);
    std::uniform_int_distribution<int> weight(0, 6);
    std::normal_distribution<double> normal(20.0, 4.0);
    for (int round = 0; round < 40; ++round) {
        // Lists of 2 to 14 values.
        const std::size_t size = 2 + std::size_t(round % 13);
        std::vector<double> values;
        std::vector<double> weights;
        for (std::size_t i = 0; i < size; ++i) {
            // Every fourth value (i = 3, 7, ...) copies the one before, making ties; the rest are
            // normal draws rounded to eighths.
            values.push_back(i % 4 == 3 ? values[i - 1] : std::round(normal(generator) * 8.0) / 8.0);
            weights.push_back(double(weight(generator)));
        }
        // Every fifth round adds 400 with weight 1, far from the draws' mean 20 and spread 4.
        if (round % 5 == 0) {
            values.push_back(400.0);
            weights.push_back(1.0);
        }
        // The first weight is at least 1, so the repeated list is never empty.
        weights[0] = std::max(weights[0], 1.0);
        const std::vector<double> plain_list = repeated(values, weights);
        const da::Computation weighted = da::compute_results(all_options(), values, weights);
        const da::Computation plain = da::compute_results(all_options(), plain_list);
        ASSERT_EQ(weighted.results.size(), plain.results.size());
        for (std::size_t k = 0; k < plain.results.size(); ++k) {
            const da::ResultValue& w = weighted.results[k].value;
            const da::ResultValue& p = plain.results[k].value;
            // The weighted list reports each flagged value once however heavy it is, and a
            // zero-weight row must never be flagged.
            if (k == 13) { // the outliers: once per value of the weighted list
                std::vector<double> once;
                for (std::size_t i = 0; i < values.size(); ++i) {
                    if (!weighted.is_outlier[i]) continue;
                    once.push_back(values[i]);
                    EXPECT_GT(weights[i], 0.0);
                }
                EXPECT_EQ(std::get<std::vector<double>>(w), once);
                continue;
            }
            EXPECT_EQ(da::result_text(w), da::result_text(p)) << "round " << round << " result " << k;
            // Fixed2 results with a finite number must also agree within 1e-12 relative, beyond
            // their texts.
            if (std::holds_alternative<da::Fixed2>(p) && std::isfinite(number_of(p))) {
                EXPECT_NEAR(number_of(w), number_of(p), 1e-12 * std::max(1.0, std::abs(number_of(p))))
                    << "round " << round << " result " << k;
            }
        }
        // Mean, median, quartiles, range, extremes and sum are exactly those of the repeated list.
        for (std::size_t k : {0u, 1u, 7u, 8u, 9u, 10u, 16u, 17u, 18u, 19u})
            EXPECT_EQ(number_of(weighted.results[k].value), number_of(plain.results[k].value)) << k;
    }
}

TEST(WeightedMeasures, ExactSumsBeyondAnyRepetition)
{
    // 3 x 0.1 is not 0.30000000000000004 / 3: the sum of w x is exact, the mean rounded once.
    const std::vector<double> tenth{0.1};
    const std::vector<double> three{3.0};
    EXPECT_EQ(da::mean(da::WeightedValues{tenth, three}), 0.1);
    // (2^52 + 2) / (2^52 + 1), rounded once: one unit above 1.
    const std::vector<double> one_two{1.0, 2.0};
    const std::vector<double> heavy{4503599627370496.0, 1.0};
    EXPECT_EQ(da::mean(da::WeightedValues{one_two, heavy}), 1.0000000000000002);
    // w x beyond the largest double: the exact sum still holds it.
    const std::vector<double> huge{1e308, -1e308, 1e308};
    const std::vector<double> many{1000.0, 999.0, 1.0};
    // Each product such as 1000 x 1e308 lies above the largest double, yet the mean must come out
    // finite and exact.
    EXPECT_EQ(da::mean(da::WeightedValues{huge, many}), 1e308 / 1000.0); // 2 x 1e308 / 2000
    // Fifty million cases in two rows: the median and quartiles are found in the running sums.
    const std::vector<double> two{5.0, 7.0};
    const std::vector<double> millions{25000000.0, 25000001.0};
    const da::WeightedValues list{two, millions};
    // Worked: 25,000,000 fives then 25,000,001 sevens make 50,000,001 cases; the middle one,
    // number 25,000,001, is the first seven, and the first quartile at 0-based position 0.25 x
    // 50,000,000 = 12,500,000 is a five.
    EXPECT_EQ(da::median_of_sorted(da::sorted_copy(list).view()), 7.0);
    EXPECT_EQ(da::quantile_linear_of_sorted(da::sorted_copy(list).view(), 0.25), 5.0);
    EXPECT_EQ(da::count(list), 50000001u);
    // Positions of repeated rows run on: a rising list stays perfectly correlated only without repetition.
    const std::vector<double> rising{1.0, 2.0, 3.0};
    const std::vector<double> ones{1.0, 1.0, 1.0};
    // The second argument equals the weighted mean of the values: (1 + 2 + 3) / 3 = 2.0 here and
    // (1 + 2 + 3 x 3) / 5 = 2.4 below.
    EXPECT_DOUBLE_EQ(da::pearson_r_against_positions(da::WeightedValues{rising, ones}, 2.0), 1.0);
    const std::vector<double> uneven{1.0, 1.0, 3.0};
    const std::vector<double> as_list{1.0, 2.0, 3.0, 3.0, 3.0};
    // Weights 1, 1, 3 must give the same r as the list with 3 written three times.
    EXPECT_DOUBLE_EQ(da::pearson_r_against_positions(da::WeightedValues{rising, uneven}, 2.4),
                     da::pearson_r_against_positions(as_list));
}

TEST(WeightedMeasures, LongListsSortWithTheirWeights)
{
    // Beyond a few thousand values the sort goes by bits: each weight must travel with its value.
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> digits(-500, 500);
    std::vector<double> values;
    std::vector<double> weights;
    for (int i = 0; i < 9000; ++i) {
        // Values are eighths from -62.5 to 62.5, with -0.0 at every thousandth index.
        const double x = i % 1000 == 0 ? -0.0 : digits(generator) / 8.0;
        values.push_back(x);
        // The weight is a function of the value plus 0 or 1 by index parity, so a sorted weight
        // can be checked against its sorted value; each -0.0 falls on an even index and gets
        // weight 0.
        weights.push_back(std::fmod(std::abs(x) * 8.0, 5.0) + double(i % 2)); // from the value, 0 for some
    }
    const da::WeightedSorted sorted = da::sorted_copy(da::WeightedValues{values, weights});
    std::vector<double> kept;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (weights[i] > 0) kept.push_back(values[i]);
    // Zero-weight rows are left out of the plain list to match the weighted sort.
    const std::vector<double> plain = da::sorted_copy(kept);
    ASSERT_EQ(sorted.values.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Bit patterns are compared, so -0.0 and 0.0 must also come out in the same order.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(sorted.values[i]), std::bit_cast<std::uint64_t>(plain[i])) << i;
        // A weight must lie within one of its value's own fmod term, which holds only if it moved
        // with that value.
        EXPECT_GE(sorted.weights[i], std::fmod(std::abs(sorted.values[i]) * 8.0, 5.0)) << i;
        EXPECT_LE(sorted.weights[i], std::fmod(std::abs(sorted.values[i]) * 8.0, 5.0) + 1.0) << i;
    }
    const std::vector<double> list = repeated(values, weights);
    const da::Computation weighted = da::compute_results(all_options(), values, weights);
    const da::Computation expected = da::compute_results(all_options(), list);
    // Median, mode, quartiles and median without outliers equal those of the repeated list.
    for (std::size_t k : {1u, 2u, 8u, 9u, 15u})
        EXPECT_EQ(number_of(weighted.results[k].value), number_of(expected.results[k].value)) << k;
}

// Worked: weights 1000 + 2000 + 1000 + 1001 = 5001 cases, one too many, so the last result,
// Shapiro-Wilk, is a reason; with 1000 instead of 1001 there are 5000 and the weighted test must
// equal the test of the repeated list exactly.
TEST(WeightedMeasures, ShapiroWilkUpTo5000Cases)
{
    const std::vector<double> values{1.0, 2.0, 4.0, 8.0};
    const std::vector<double> weights{1000.0, 2000.0, 1000.0, 1001.0};
    const da::Computation computation = da::compute_results(all_options(), values, weights);
    EXPECT_EQ(std::get<da::Unavailable>(computation.results.back().value), da::Unavailable::outside_3_to_5000);
    const std::vector<double> fewer{1000.0, 2000.0, 1000.0, 1000.0};
    const auto test = da::shapiro_wilk_of_sorted(da::sorted_copy(da::WeightedValues{values, fewer}).view());
    const auto plain = da::shapiro_wilk(repeated(values, fewer));
    ASSERT_TRUE(test.has_value());
    EXPECT_EQ(test->w, plain->w);
    EXPECT_EQ(test->p, plain->p);
}

TEST(WeightedMeasures, RefusedWeights)
{
    const std::vector<double> values{1.0, 2.0, 3.0};
    struct Case
    {
        std::vector<double> weights;
        int row;
    };
    // Rows are 1-based; refused are a negative weight, a fraction, NaN, infinity and 1e17, though
    // that double is a whole number.
    const std::vector<Case> cases{{{1.0, -1.0, 2.0}, 2},
                                  {{1.0, 2.0, 0.5}, 3},
                                  {{nan_value, 1.0, 1.0}, 1},
                                  {{1.0, std::numeric_limits<double>::infinity(), 1.0}, 2},
                                  {{1.0, 1.0, 1e17}, 3}};
    for (const Case& c : cases) {
        try {
            da::compute_results(all_options(), values, c.weights);
            ADD_FAILURE() << "weights accepted, row " << c.row;
        } catch (const da::InvalidInput& refused) {
            // The message must match both the literal and invalid_weight_text for the same row.
            EXPECT_EQ(QString::fromUtf8(refused.what()),
                      u"وزن سطر "_s + QString::number(c.row) + u" عدد صحیح نامنفی نیست."_s);
            EXPECT_EQ(QString::fromUtf8(refused.what()), da::invalid_weight_text(std::size_t(c.row)));
        }
    }
    // Weights that add up to nothing leave no data; too many of them more than a count can hold.
    const std::vector<double> zeros{0.0, 0.0, 0.0};
    EXPECT_THROW(da::compute_results(all_options(), values, zeros), da::InvalidInput);
    const std::vector<double> too_many{9007199254740992.0, 1.0, 0.0};
    EXPECT_THROW(da::compute_results(all_options(), values, too_many), da::InvalidInput);
    const std::vector<double> short_list{1.0};
    // A weight list whose length differs from the values is refused with std::invalid_argument,
    // not InvalidInput.
    EXPECT_THROW(da::compute_results(all_options(), values, short_list), std::invalid_argument);
}

} // namespace
