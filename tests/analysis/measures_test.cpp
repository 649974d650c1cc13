// Numeric checks of the measures where a two-decimal text would hide the error: exactness of the mean,
// accuracy of the variance, closed forms for the moments, IEEE behaviour for non-finite values.

#include "analysis/measures.h"
#include "expect_same.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double largest = std::numeric_limits<double>::max();
constexpr double tiniest = std::numeric_limits<double>::denorm_min(); // 2^-1074

struct ValueCase
{
    const char* name;
    std::vector<double> values;
    double expected;
};

TEST(Mean, ExactSumRoundedOnce)
{
    // Left to right in doubles, 1e20 + 1 rounds back to 1e20 and the first case would give 0; its
    // exact sum is 1, so 1/3 holds only for an exact sum rounded once. Likewise 1e308 + 1e308
    // overflows to infinity in doubles, while the exact mean is 1e308.
    const std::vector<ValueCase> cases{
        {"small term between cancelling large ones", {1e20, 1, -1e20}, 1.0 / 3.0},
        {"exact sum of 0.1, 0.2 and 0.3 is 3 times the double 0.2", {0.1, 0.2, 0.3}, 0.2},
        {"sum beyond the largest double", {1e308, 1e308}, 1e308},
        {"largest doubles", {largest, largest, -largest}, largest / 3},
        // (5 * 2^51 + 3) units of 2^-1074 over 5 is 2^51 + 0.6 units: rounding first to 53 bits would give
        // the tie 2^51 + 0.5 and then 2^51 by ties-to-even.
        {"subnormal mean rounded once",
         {5 * std::ldexp(1.0, -1023), 3 * tiniest, 0, 0, 0},
         std::ldexp(1.0, -1023) + tiniest},
        {"a third of the smallest subnormal", {tiniest, 0, 0}, 0.0},
        {"half of the smallest subnormal is a tie to even zero", {tiniest, 0}, 0.0},
        {"one and a half units is a tie to even two units", {3 * tiniest, 0}, 2 * tiniest},
        {"negative result", {-1e20, -1, 1e20}, -1.0 / 3.0},
        {"negative zero alone", {-0.0}, -0.0},
        {"zeros of both signs", {-0.0, 0.0}, 0.0},
        {"positive infinity", {1, inf}, inf},
        {"negative infinity", {-inf, 2}, -inf},
        {"both infinities", {inf, -inf}, nan_value},
        {"NaN", {1, nan_value}, nan_value},
        {"empty list", {}, nan_value},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_same(da::mean(c.values), c.expected);
    }
}

TEST(SampleVariance, AccurateWhateverTheOffset)
{
    // The variance of 1..n is n(n+1)/12; for n = 10 that is 55/6, whatever constant is added.
    std::vector<double> one_to_ten;
    // Shifting by 1e9 puts the squares near 1e18, beyond the 2^53 a double holds exactly, so a
    // sum-of-squares formula would lose the 55/6.
    std::vector<double> shifted;
    for (int k = 1; k <= 10; ++k) {
        one_to_ten.push_back(k);
        shifted.push_back(1e9 + k);
    }
    // For 1e15 + (0 to 3) the mean is 1e15 + 1.5 and the deviations ±1.5 and ±0.5 square to 5,
    // over n - 1 = 3. Deviations of ±2^-537 square to exactly 2^-1074 each, summing to 2^-1073;
    // with tiniest and 3·tiniest the squares underflow to 0, and with ±largest they overflow.
    const std::vector<ValueCase> cases{
        {"1 to 10", one_to_ten, 55.0 / 6.0},
        {"1e9 + (1 to 10)", shifted, 55.0 / 6.0},
        {"1e15 + (0 to 3)", {1e15, 1e15 + 1, 1e15 + 2, 1e15 + 3}, 5.0 / 3.0},
        {"deviations of 2^-537", {std::ldexp(1.0, -537), 3 * std::ldexp(1.0, -537)}, std::ldexp(1.0, -1073)},
        {"squares below the smallest subnormal", {tiniest, 3 * tiniest}, 0.0},
        {"equal values", {7, 7, 7}, 0.0},
        {"beyond the largest double", {largest, -largest}, inf},
        {"infinity", {1, inf}, nan_value},
        {"NaN", {1, nan_value}, nan_value},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto variance = da::sample_variance(c.values);
        ASSERT_TRUE(variance.has_value());
        expect_same(*variance, c.expected);
    }
    // With fewer than two values there is no n - 1 to divide by, so variance and standard
    // deviation come back empty rather than NaN.
    EXPECT_FALSE(da::sample_variance(std::vector<double>{4}).has_value());
    EXPECT_FALSE(da::sample_variance(std::vector<double>{}).has_value());
    EXPECT_FALSE(da::sample_standard_deviation(std::vector<double>{4}).has_value());
    EXPECT_EQ(da::sample_standard_deviation(std::vector<double>{1e15, 1e15 + 1, 1e15 + 2, 1e15 + 3}),
              std::sqrt(5.0 / 3.0));
}

TEST(Moments, ClosedFormsAtAnyScale)
{
    // Four values 0, 0, 0, c are a Bernoulli distribution with p = 1/4 scaled by c: skewness
    // (1 - 2p) / sqrt(p(1 - p)) = 2 / sqrt(3), excess kurtosis (1 - 6p(1 - p)) / (p(1 - p)) = -2/3.
    for (const double c : {1.0, 1e300, -1e300, 1e-300, 4 * tiniest}) {
        // These scales make plain powers of the deviations overflow (±1e300) or underflow to zero
        // (1e-300 and 4·2^-1074), so the closed forms hold only if the moments do not depend on
        // the size of c; copysign follows c, since a negative c mirrors the skew.
        SCOPED_TRACE(c);
        const std::vector<double> values{0, 0, 0, c};
        EXPECT_NEAR(da::skewness(values), std::copysign(2 / std::sqrt(3.0), c), 1e-12);
        EXPECT_NEAR(da::excess_kurtosis(values), -2.0 / 3.0, 1e-12);
    }
    // 1..5: symmetric, m2 = 2, m4 = 34/5.
    const std::vector<double> one_to_five{1, 2, 3, 4, 5};
    // Symmetric values must give a skewness of exactly 0; the kurtosis is m4 / m2² - 3 = 6.8 / 4 -
    // 3 = -1.3.
    EXPECT_EQ(da::skewness(one_to_five), 0.0);
    EXPECT_NEAR(da::excess_kurtosis(one_to_five), 6.8 / 4 - 3, 1e-12);
    // A single value and equal values have m2 = 0, so both ratios are 0/0 and must come out NaN.
    for (const std::vector<double>& equal : {std::vector<double>{5}, std::vector<double>{2, 2, 2}}) {
        EXPECT_TRUE(std::isnan(da::skewness(equal)));
        EXPECT_TRUE(std::isnan(da::excess_kurtosis(equal)));
    }
}

TEST(PearsonAgainstPositions, ClosedForms)
{
    // At 1e300 the squared deviations overflow and at 1e-300 they underflow, so the two scaled
    // cases check that 0.5 does not depend on scale.
    const std::vector<ValueCase> cases{
        {"rising line", {1, 2, 3}, 1.0},
        {"falling line", {3, 2, 1}, -1.0},
        // deviations -1, 1, 0 against -1, 0, 1: 1 / sqrt(2 * 2)
        {"one step out of line", {1, 3, 2}, 0.5},
        {"the same at a huge scale", {1e300, 3e300, 2e300}, 0.5},
        {"the same at a tiny scale", {1e-300, 3e-300, 2e-300}, 0.5},
        {"single value", {5}, nan_value},
        {"equal values", {2, 2}, nan_value},
        {"infinity", {1, inf, 2}, nan_value},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const double r = da::pearson_r_against_positions(c.values);
        // NaN needs its own check: EXPECT_NEAR against NaN always fails, as every comparison with
        // NaN is false.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(r)) << r;
        else
            EXPECT_NEAR(r, c.expected, 1e-15);
    }
}

TEST(PearsonAgainstPositions, StaysWithinMinusOneAndOneWhereRoundingWouldLeaveIt)
{
    // 0.3 k for k = 0..3, and for k = 7..0: in doubles the quotients come out one step beyond a perfect line,
    // 1 + 2^-52 and -(1 + 2^-52).
    std::vector<double> rising, falling;
    for (int k = 0; k < 4; ++k)
        rising.push_back(0.3 * k);
    for (int k = 7; k >= 0; --k)
        falling.push_back(0.3 * k);
    // EXPECT_EQ is exact, so a result of 1 + 2^-52 fails: r must be kept within [-1, 1].
    EXPECT_EQ(da::pearson_r_against_positions(rising), 1.0);
    EXPECT_EQ(da::pearson_r_against_positions(falling), -1.0);
}

TEST(CoefficientOfVariation, PlainRatioOrNotComputable)
{
    // Mean -3 and deviations ±1 give a sample standard deviation of sqrt(2), so the ratio keeps
    // the sign of the mean: sqrt(2) / -3.
    const auto negative = da::coefficient_of_variation(std::vector<double>{-2, -4});
    ASSERT_TRUE(negative.has_value());
    EXPECT_NEAR(*negative, -std::sqrt(2.0) / 3, 1e-15);
    // A mean of exactly 0, as for {-1, 1}, and a single value, which has no sample standard
    // deviation, give no ratio.
    EXPECT_FALSE(da::coefficient_of_variation(std::vector<double>{-1, 1}).has_value());
    EXPECT_FALSE(da::coefficient_of_variation(std::vector<double>{5}).has_value());
    // Exactly zero only: a mean of 2^-1074 still divides.
    EXPECT_TRUE(da::coefficient_of_variation(std::vector<double>{-tiniest, 3 * tiniest}).has_value());
}

struct QuantileCase
{
    std::vector<double> values;
    double p;
    double expected;
};

TEST(QuantileLinear, InterpolatesBetweenClosestRanks)
{
    // Sorted 1, 2, 3, 4 with rank h = (n - 1)p: p = 0.25 gives h = 0.75 and 1 + 0.75·(2 - 1) =
    // 1.75; p = 0.75 gives 3 + 0.25 = 3.25. Between two infinities inf + 0.5·(inf - inf) would be
    // NaN, so equal neighbours must give that neighbour; for ±largest the difference overflows,
    // yet -largest + 0.25·2·largest = -largest/2 is finite.
    const std::vector<QuantileCase> cases{
        {{4, 1, 3, 2}, 0.0, 1},
        {{4, 1, 3, 2}, 0.25, 1.75},
        {{4, 1, 3, 2}, 0.5, 2.5},
        {{4, 1, 3, 2}, 0.75, 3.25},
        {{4, 1, 3, 2}, 1.0, 4},
        {{7}, 0.25, 7},
        {{7}, 0.75, 7},
        {{1, 2, 3, 4, 100}, 0.75, 4},
        {{-inf, 1, 2}, 0.25, -inf},
        {{1, 2, inf}, 0.75, inf},
        {{1, inf, inf}, 0.75, inf},
        {{-inf, inf}, 0.5, nan_value},
        {{-largest, largest}, 0.25, -largest / 2},
        {{1, nan_value, 2}, 0.5, nan_value},
    };
    for (const QuantileCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "p = " << c.p << ", first value " << c.values[0]);
        expect_same(da::quantile_linear(c.values, c.p), c.expected);
    }
    EXPECT_EQ(da::interquartile_range(std::vector<double>{4, 1, 3, 2}), 1.5);
}

TEST(OrderStatistics, MedianAndRange)
{
    // For two largest doubles (a + b) / 2 would overflow to infinity; the expected value asks for
    // a midpoint that stays finite.
    const std::vector<ValueCase> medians{
        {"odd", {3, 1, 2}, 2},
        {"even", {4, 1, 3, 2}, 2.5},
        {"midpoint of the largest doubles", {largest, largest}, largest},
        {"NaN", {1, nan_value, 2}, nan_value},
    };
    for (const ValueCase& c : medians) {
        SCOPED_TRACE(c.name);
        expect_same(da::median(c.values), c.expected);
    }
    // Range is maximum minus minimum: 7 - (-2) = 9; a NaN makes it NaN, and inf - (-inf) is inf.
    expect_same(da::range(std::vector<double>{3, -2, 7}), 9);
    expect_same(da::range(std::vector<double>{3, nan_value}), nan_value);
    expect_same(da::range(std::vector<double>{-inf, 0, inf}), inf);
}

TEST(SortedCopy, AscendingWithNaNsLast)
{
    const std::vector<double> values{3, nan_value, -inf, 1, -2.5};
    const std::vector<double> sorted = da::sorted_copy(values);
    ASSERT_EQ(sorted.size(), 5u);
    EXPECT_EQ(sorted[0], -inf);
    EXPECT_EQ(sorted[1], -2.5);
    EXPECT_EQ(sorted[2], 1);
    EXPECT_EQ(sorted[3], 3);
    EXPECT_TRUE(std::isnan(sorted[4]));
    EXPECT_EQ(values[0], 3); // the input is left alone
}

TEST(SortedCopy, LongListsAgreeWithAComparisonSort)
{
    // Long lists take a different sorting path; every kind of double must land where std::sort puts it.
    std::mt19937_64 random(7);
    std::vector<double> values;
    for (int i = 0; i < 50000; ++i) {
        switch (i % 7) {
        case 0: // any bit pattern, NaNs included
            values.push_back(std::bit_cast<double>(random()));
            break;
        case 1:
            values.push_back(static_cast<double>(random() % 21) - 10);
            break;
        case 2:
            // Zero to four units of 2^-1074 with either sign; a zero count with sign -1 yields
            // -0.0.
            values.push_back((random() % 2 ? -1.0 : 1.0) * tiniest * static_cast<double>(random() % 5));
            break;
        case 3:
            values.push_back(random() % 2 ? inf : -inf);
            break;
        default:
            values.push_back(std::ldexp(static_cast<double>(random() % 1000000) - 500000.0, -10));
            break;
        }
    }
    const std::size_t nans =
        static_cast<std::size_t>(std::count_if(values.begin(), values.end(), [](double x) { return std::isnan(x); }));
    std::vector<double> expected;
    // NaNs are removed before std::sort, since they break the strict weak ordering its comparison
    // needs; they are counted apart and expected after every other value.
    std::copy_if(values.begin(), values.end(), std::back_inserter(expected), [](double x) { return !std::isnan(x); });
    std::sort(expected.begin(), expected.end());
    const std::vector<double> sorted = da::sorted_copy(values);
    ASSERT_EQ(sorted.size(), values.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(sorted[i], expected[i]) << "position " << i;
    for (std::size_t i = expected.size(); i < sorted.size(); ++i)
        EXPECT_TRUE(std::isnan(sorted[i]));
    EXPECT_EQ(sorted.size() - expected.size(), nans);
}

TEST(Mode, FirstOccurrenceAmongTheMostFrequent)
{
    // In {3, 1, 1, 3} the values 3 and 1 tie at two each and 3 is met first.
    EXPECT_EQ(da::mode(std::vector<double>{3, 1, 1, 3}), 3.0);
    EXPECT_EQ(da::mode(std::vector<double>{1, 2, 2, 3, 3, 3}), 3.0);
    // Without a repeated value there is no mode, as for {1, 2, 3} and {5}; two NaNs never compare
    // equal, so they are no repeat either.
    EXPECT_FALSE(da::mode(std::vector<double>{1, 2, 3}).has_value());
    EXPECT_FALSE(da::mode(std::vector<double>{5}).has_value());
    EXPECT_FALSE(da::mode(std::vector<double>{nan_value, nan_value}).has_value());
    const auto zero = da::mode(std::vector<double>{1, -0.0, 1, 0.0, 0.0});
    ASSERT_TRUE(zero.has_value());
    EXPECT_TRUE(*zero == 0.0 && std::signbit(*zero)); // three zeros beat two ones; -0 was met first
}

TEST(TwoSigmaOutliers, StrictlyBeyondTwoStandardDeviations)
{
    // The bound is strict: 10 is exactly 2 · 5 from the mean and is not flagged. A standard
    // deviation of 0, none or NaN flags nothing.
    EXPECT_FALSE(da::is_two_sigma_outlier(10, 0, 5.0));
    EXPECT_TRUE(da::is_two_sigma_outlier(10.000001, 0, 5.0));
    EXPECT_TRUE(da::is_two_sigma_outlier(-10.000001, 0, 5.0));
    EXPECT_FALSE(da::is_two_sigma_outlier(100, 0, 0.0));
    EXPECT_FALSE(da::is_two_sigma_outlier(100, 0, std::nullopt));
    EXPECT_FALSE(da::is_two_sigma_outlier(100, 0, nan_value));
    // |x - mean| beyond the largest double is still compared correctly.
    EXPECT_TRUE(da::is_two_sigma_outlier(largest, -largest, largest / 2));
    // With a standard deviation of largest the bound is 2·largest, which equals the distance, so
    // the strict test fails.
    EXPECT_FALSE(da::is_two_sigma_outlier(largest, -largest, largest));

    // 1 lies 5/6 ≈ 0.833 from the mean 1/6, beyond twice either the n or the n - 1 standard
    // deviation (0.745 or 0.816); in the five-value list 1 lies 0.8 from the mean 0.2, not beyond
    // 0.8 or 0.894, so nothing is split off.
    const da::OutlierSplit split = da::split_outliers_two_sigma(std::vector<double>{0, 0, 0, 0, 0, 1});
    EXPECT_EQ(split.outliers, std::vector<double>{1});
    EXPECT_EQ(split.remaining, (std::vector<double>{0, 0, 0, 0, 0}));
    EXPECT_EQ(split.is_outlier, (std::vector<bool>{false, false, false, false, false, true}));
    EXPECT_TRUE(da::split_outliers_two_sigma(std::vector<double>{0, 0, 0, 0, 1}).outliers.empty());
}

} // namespace
