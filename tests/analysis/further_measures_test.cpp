// The further measures: closed forms and invariances where a text would hide the error, the reasons a
// measure is not available, IEEE behaviour for non-finite values, and every text of further_fixture.txt,
// which make_further_fixture.py derives with exact arithmetic and scipy.stats from the same value lists.

#include "analysis/further_measures.h"
#include "analysis/measures.h"
#include "analysis/results.h"
#include "expect_same.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
// largest is the greatest finite double; tiniest is the smallest positive subnormal, 2^−1074.
constexpr double largest = std::numeric_limits<double>::max();
constexpr double tiniest = std::numeric_limits<double>::denorm_min();

// Count is the list size whatever the values are. Minimum and maximum put −0 below +0 in either
// order. They return NaN when any value is NaN, and NaN for an empty list. expect_same checks the
// sign of zero, so −0.0 against 0.0 fails.
TEST(CountAndExtremes, IeeeMinimumAndMaximum)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        double minimum;
        double maximum;
    };
    const std::vector<Case> cases{
        {"plain", {3, -2, 7}, -2, 7},
        {"single value", {4.5}, 4.5, 4.5},
        {"-0 below +0 in either order", {0.0, -0.0, 0.0}, -0.0, 0.0},
        {"+0 above -0 in either order", {-0.0, 0.0, -0.0}, -0.0, 0.0},
        {"infinities", {1, -inf, inf}, -inf, inf},
        {"NaN anywhere", {1, nan_value, 2}, nan_value, nan_value},
        {"NaN first", {nan_value, 1}, nan_value, nan_value},
        {"empty list", {}, nan_value, nan_value},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(da::count(c.values), c.values.size());
        expect_same(da::minimum(c.values), c.minimum);
        expect_same(da::maximum(c.values), c.maximum);
    }
}

// Each case needs the exact sum rounded once. 1e20 + 1 rounds back to 1e20 in doubles, so adding
// left to right would give 0 instead of 1. Likewise, largest + 1 is largest.
TEST(Sum, ExactSumRoundedOnce)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        double expected;
    };
    const std::vector<Case> cases{
        // Added left to right in doubles the first two give 0.6000000000000001 and 0.
        {"exact sum of 0.1, 0.2 and 0.3 lies nearest the double 0.6", {0.1, 0.2, 0.3}, 0.6},
        {"small term between cancelling large ones", {1e20, 1, -1e20}, 1},
        {"largest doubles cancelling", {largest, 1, -largest}, 1},
        {"beyond the largest double", {largest, largest}, inf},
        {"subnormal terms", {tiniest, tiniest, -3 * tiniest}, -tiniest},
        {"negative zeros alone", {-0.0, -0.0}, -0.0},
        {"zeros of both signs", {-0.0, 0.0}, 0.0},
        {"empty list", {}, 0.0},
        {"infinity", {1, inf}, inf},
        {"both infinities", {-inf, inf}, nan_value},
        {"NaN", {nan_value, 1}, nan_value},
    };
    // Signed zeros follow IEEE round-to-nearest: −0 plus −0 stays −0, −0 plus +0 is +0, and the
    // empty sum is +0. The subnormal case is 1 + 1 − 3 units exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_same(da::sum(c.values), c.expected);
    }
}

// Degrees of freedom are n − 1, so the four samples use 1, 2, 4 and 999. For the variances: {1, 4}
// has mean 2.5 and squared deviations 4.5 over 1. {1, 2, 6} has 14 over 2 = 7. {−1, −1, −1, −1,
// −6} has 20 over 4 = 5.
TEST(MeanErrorAndInterval, ClosedFormsOfStudentsT)
{
    // t(0.975) in closed form for 1, 2 and 4 degrees of freedom (p = 0.975, a = 4 p (1 - p)); for 999 from
    // scipy.stats.t.ppf(0.975, 999).
    const double p = 0.975;
    const double a = 4 * p * (1 - p);
    const double q = std::cos(std::acos(std::sqrt(a)) / 3) / std::sqrt(a);
    std::vector<double> thousand(1000);
    for (std::size_t i = 0; i < thousand.size(); ++i)
        thousand[i] = static_cast<double>(i % 10); // mean 4.5, s^2 = 8.25 * 1000 / 999
    struct Case
    {
        std::vector<double> values;
        double mean;
        double standard_deviation;
        double t;
    };
    const std::vector<Case> cases{
        {{1, 4}, 2.5, std::sqrt(4.5), std::tan(std::numbers::pi * (p - 0.5))},
        {{1, 2, 6}, 3, std::sqrt(7.0), (2 * p - 1) / std::sqrt(2 * p * (1 - p))},
        {{-1, -1, -1, -1, -6}, -2, std::sqrt(5.0), 2 * std::sqrt(q - 1)},
        {thousand, 4.5, std::sqrt(8250.0 / 999), 1.9623414611334487},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.size());
        // The expected standard error is s / √n. The tolerances scale with the error and with the
        // interval's magnitude.
        const double error = c.standard_deviation / std::sqrt(static_cast<double>(c.values.size()));
        const auto se = da::standard_error_of_mean(c.values);
        ASSERT_TRUE(se.has_value());
        EXPECT_NEAR(*se, error, 1e-15 * error);
        const auto interval = da::confidence_interval_of_mean(c.values);
        ASSERT_TRUE(interval.has_value());
        const double tolerance = 1e-14 * (std::abs(c.mean) + c.t * error);
        EXPECT_NEAR(interval->lower, c.mean - c.t * error, tolerance);
        EXPECT_NEAR(interval->upper, c.mean + c.t * error, tolerance);
    }
}

// Fewer than two values give the reason too_few_2. Two equal values give zero error, so both
// bounds equal the mean exactly. A NaN or an infinity makes the error and both bounds NaN, while
// the result still counts as available.
TEST(MeanErrorAndInterval, NeedTwoValuesAndFollowIeee)
{
    for (const std::vector<double>& few : {std::vector<double>{}, std::vector<double>{3}}) {
        EXPECT_EQ(da::standard_error_of_mean(few).reason(), da::Unavailable::too_few_2);
        EXPECT_EQ(da::confidence_interval_of_mean(few).reason(), da::Unavailable::too_few_2);
    }
    const auto equal = da::confidence_interval_of_mean(std::vector<double>{-0.5, -0.5});
    ASSERT_TRUE(equal.has_value());
    EXPECT_EQ(equal->lower, -0.5);
    EXPECT_EQ(equal->upper, -0.5);
    // Spread beyond the largest double: an infinite error around a finite mean.
    const auto wide = da::confidence_interval_of_mean(std::vector<double>{largest, -largest});
    ASSERT_TRUE(wide.has_value());
    expect_same(wide->lower, -inf);
    expect_same(wide->upper, inf);
    for (const std::vector<double>& odd : {std::vector<double>{1, nan_value}, std::vector<double>{1, inf}}) {
        const auto interval = da::confidence_interval_of_mean(odd);
        ASSERT_TRUE(interval.has_value());
        EXPECT_TRUE(std::isnan(interval->lower) && std::isnan(interval->upper));
        EXPECT_TRUE(std::isnan(*da::standard_error_of_mean(odd)));
    }
}

// Raw cubes of 1e300 overflow and those of 4 · 2^−1074 underflow to zero. These cases therefore
// exercise scales where plain power sums could not give 2 and 4. The skewness takes the sign of c.
TEST(SampleSkewnessAndKurtosis, ClosedFormsAtAnyScale)
{
    // 0, 0, 0, c: g1 = 2 / sqrt(3), g2 = -2/3, so G1 = 2 and G2 = 4 (scipy.stats skew and kurtosis with
    // bias=False agree).
    for (const double c : {1.0, 1e300, -1e300, 1e-300, 4 * tiniest}) {
        SCOPED_TRACE(c);
        const std::vector<double> values{0, 0, 0, c};
        const auto skewness = da::sample_skewness(values);
        const auto kurtosis = da::sample_kurtosis(values);
        ASSERT_TRUE(skewness.has_value() && kurtosis.has_value());
        EXPECT_NEAR(*skewness, std::copysign(2.0, c), 1e-14);
        EXPECT_NEAR(*kurtosis, 4.0, 1e-14);
    }
    // 1..5: symmetric; g2 = -1.3, so G2 = (6 (-1.3) + 6) 4 / 6 = -1.2.
    const std::vector<double> one_to_five{1, 2, 3, 4, 5};
    EXPECT_EQ(*da::sample_skewness(one_to_five), 0.0);
    EXPECT_NEAR(*da::sample_kurtosis(one_to_five), -1.2, 1e-14);
}

// Skewness needs three values and kurtosis four, and a list that is too short reports that first:
// {5, 5, 5} gives all_equal for skewness but too_few_4 for kurtosis. Zeros of both signs and four
// equal infinities count as equal values. A NaN or a single infinity among finite values gives an
// available NaN instead.
TEST(SampleSkewnessAndKurtosis, ReasonsAndNonFiniteValues)
{
    struct Case
    {
        std::vector<double> values;
        std::optional<da::Unavailable> skewness; // empty: available
        std::optional<da::Unavailable> kurtosis;
    };
    using enum da::Unavailable;
    const std::vector<Case> cases{
        {{}, too_few_3, too_few_4},
        {{1, 2}, too_few_3, too_few_4},
        {{1, 2, 4}, std::nullopt, too_few_4},
        {{5, 5, 5}, all_equal, too_few_4},
        {{-0.0, 0.0, 0.0, -0.0}, all_equal, all_equal},
        {{inf, inf, inf, inf}, all_equal, all_equal},
        {{1, 2, 4, 8}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.values.size() << " values");
        const auto skewness = da::sample_skewness(c.values);
        const auto kurtosis = da::sample_kurtosis(c.values);
        // has_value must be true exactly when the case lists no reason.
        EXPECT_EQ(skewness.has_value(), !c.skewness);
        if (c.skewness) {
            EXPECT_EQ(skewness.reason(), *c.skewness);
        }
        EXPECT_EQ(kurtosis.has_value(), !c.kurtosis);
        if (c.kurtosis) {
            EXPECT_EQ(kurtosis.reason(), *c.kurtosis);
        }
    }
    for (const std::vector<double>& odd :
         {std::vector<double>{1, 2, nan_value, 4}, std::vector<double>{1, 2, 3, -inf}}) {
        EXPECT_TRUE(std::isnan(*da::sample_skewness(odd)));
        EXPECT_TRUE(std::isnan(*da::sample_kurtosis(odd)));
    }
}

// For 1, 2, 2 the range is 1 and the squared deviations about 5/3 sum to 2/3. So W = 1 / (4/3) =
// 3/4, and asin(√(3/4)) = π/3 makes p = 0.
TEST(ShapiroWilk, ThreeValuesExactly)
{
    // W = (x3 - x1)^2 / (2 sum (x - mean)^2); for 1, 2, 4 that is 9 / (2 * 14/3) = 27/28, and
    // p = 6/pi (asin(sqrt(W)) - pi/3) is the exact distribution of W for three normal values. Two equal
    // values give the smallest W, 3/4, with p = 0.
    const auto spread = da::shapiro_wilk(std::vector<double>{4, 1, 2});
    ASSERT_TRUE(spread.has_value());
    EXPECT_NEAR(spread->w, 27.0 / 28.0, 1e-15);
    EXPECT_NEAR(spread->p, 6 / std::numbers::pi * (std::asin(std::sqrt(27.0 / 28.0)) - std::numbers::pi / 3), 1e-14);
    const auto tie = da::shapiro_wilk(std::vector<double>{1, 2, 2});
    ASSERT_TRUE(tie.has_value());
    EXPECT_NEAR(tie->w, 0.75, 1e-15);
    EXPECT_NEAR(tie->p, 0.0, 1e-14);
}

// The tolerance of 2e-6 allows for scipy's single-precision results. The three generated samples
// have 20, 50 and 200 values.
TEST(ShapiroWilk, AgreesWithScipy)
{
    // W and p from scipy.stats.shapiro (1.10), which computes in single precision: W to about 1e-6.
    auto squares_mod_37 = [] {
        std::vector<double> values;
        for (int i = 1; i <= 50; ++i)
            values.push_back((i * i) % 37);
        return values;
    };
    auto multiples_mod_101 = [] {
        std::vector<double> values;
        for (int i = 1; i <= 200; ++i)
            values.push_back((i * 7919) % 101);
        return values;
    };
    auto squares = [] {
        std::vector<double> values;
        for (int i = 1; i <= 20; ++i)
            values.push_back(i * i);
        return values;
    };
    struct Case
    {
        std::vector<double> values;
        double w;
        double p;
    };
    const std::vector<Case> cases{
        {{1, 2, 3, 10}, 0.8068856000900269, 0.11515290290117264},
        {{1, 2, 4, 8, 16}, 0.8761088252067566, 0.29204869270324707},
        {{3, 1, 4, 1, 5, 9}, 0.9007673263549805, 0.3784853219985962},
        {{2, 7, 1, 8, 2, 8, 1}, 0.772916316986084, 0.021882876753807068},
        {{3, 1, 4, 1, 5, 9, 2, 6, 5, 3}, 0.9346567392349243, 0.49522337317466736},
        {squares(), 0.9061306715011597, 0.05380954220890999},
        {squares_mod_37(), 0.9223451614379883, 0.0028690961189568043},
        {multiples_mod_101(), 0.9538464546203613, 4.51283585789497e-06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.values.size() << " values");
        const auto result = da::shapiro_wilk(c.values);
        ASSERT_TRUE(result.has_value());
        EXPECT_NEAR(result->w, c.w, 2e-6);
        EXPECT_NEAR(result->p, c.p, 2e-6);
    }
}

TEST(ShapiroWilk, PValuesAgreeWithScipy)
{
    // (n, W, p) as scipy.stats.shapiro (1.10, single precision) returned them for random normal and
    // exponential samples; W exactly as returned, so only the transformation to p is compared.
    struct Case
    {
        std::size_t n;
        double w;
        double p;
    };
    const std::vector<Case> cases{
        {3, 0.9990571141242981, 0.9413460493087769},     {3, 0.9117007851600647, 0.42377832531929016},
        {4, 0.8826699256896973, 0.3501647114753723},     {4, 0.8881125450134277, 0.37444227933883667},
        {5, 0.8692194223403931, 0.2632775604724884},     {5, 0.9833053350448608, 0.9514914155006409},
        {6, 0.9239667654037476, 0.5343786478042603},     {6, 0.826149582862854, 0.09967990219593048},
        {8, 0.9114522337913513, 0.3644033670425415},     {8, 0.9313551187515259, 0.5284913182258606},
        {11, 0.9730615019798279, 0.915648341178894},     {11, 0.8533880114555359, 0.04724585637450218},
        {12, 0.9657120704650879, 0.8611321449279785},    {12, 0.8436214327812195, 0.030650625005364418},
        {13, 0.9461279511451721, 0.5409414768218994},    {13, 0.6966767907142639, 0.0005141273722983897},
        {25, 0.9747105240821838, 0.7646122574806213},    {25, 0.8601016998291016, 0.0027557273861020803},
        {100, 0.9942396283149719, 0.9503905177116394},   {100, 0.7710920572280884, 3.512912183367689e-11},
        {1000, 0.9988366961479187, 0.7784247994422913},  {1000, 0.8159544467926025, 2.6732369597374707e-32},
        {5000, 0.9996181726455688, 0.46445202827453613},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n = " << c.n << ", W = " << c.w);
        EXPECT_NEAR(da::shapiro_wilk_p_value(c.w, c.n), c.p, 1e-6 + 1e-4 * c.p);
    }
    EXPECT_EQ(da::shapiro_wilk_p_value(1.0, 20), 1.0);
    for (const Case& outside : {Case{2, 0.9, 0}, Case{5001, 0.9, 0}, Case{20, 0.0, 0}, Case{20, 1.01, 0}})
        EXPECT_TRUE(std::isnan(da::shapiro_wilk_p_value(outside.w, outside.n)));
}

// ldexp by ±1000 scales exactly: values near 50 become about 5e302 or 4.6e−300, both normal
// doubles, so no bit is lost. The reversed and scaled variants must therefore give the same W and
// p bit for bit.
TEST(ShapiroWilk, UnchangedByOrderSignAndScale)
{
    // Reordering or scaling by a power of two leaves the sorted values the same up to an exact factor, so W
    // and p must come out bit for bit the same, whatever the magnitude. Negating only rounds differently.
    std::mt19937 generator(42);
    std::normal_distribution<double> normal(50, 15);
    std::vector<double> values(40);
    for (double& v : values)
        v = normal(generator);
    const auto reference = da::shapiro_wilk(values);
    ASSERT_TRUE(reference.has_value());
    auto transformed = [&](auto f) {
        std::vector<double> copy(values);
        std::transform(copy.begin(), copy.end(), copy.begin(), f);
        return copy;
    };
    const std::vector<std::vector<double>> variants{
        std::vector<double>(values.rbegin(), values.rend()),
        transformed([](double x) { return std::ldexp(x, 1000); }),
        transformed([](double x) { return std::ldexp(x, -1000); }),
    };
    for (const std::vector<double>& variant : variants) {
        const auto result = da::shapiro_wilk(variant);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->w, reference->w);
        EXPECT_EQ(result->p, reference->p);
    }
    const auto negated = da::shapiro_wilk(transformed([](double x) { return -x; }));
    EXPECT_NEAR(negated->w, reference->w, 1e-15);
    EXPECT_NEAR(negated->p, reference->p, 1e-13);
    // Subnormal values: 1, 2, 4 units of 2^-1074 are 1, 2, 4 exactly scaled.
    EXPECT_EQ(da::shapiro_wilk(std::vector<double>{tiniest, 2 * tiniest, 4 * tiniest})->w,
              da::shapiro_wilk(std::vector<double>{1, 2, 4})->w);
    // A large common offset, added exactly (eighths below 2^40), must not cost accuracy.
    const std::vector<double> eighths = transformed([](double x) { return std::round(x * 8) / 8; });
    const auto plain = da::shapiro_wilk(eighths);
    std::vector<double> offset(eighths);
    for (double& x : offset)
        x += 0x1p40;
    const auto shifted = da::shapiro_wilk(offset);
    EXPECT_NEAR(shifted->w, plain->w, 1e-14);
    EXPECT_NEAR(shifted->p, plain->p, 1e-12);
}

// Sizes 0, 2 and 5001 lie outside the accepted 3 to 5000. Equal values, zeros of both signs
// included, report all_equal. Exactly 5000 values of i % 97 are accepted. A NaN or an infinity
// yields an available result with NaN W and p rather than a reason.
TEST(ShapiroWilk, ReasonsAndNonFiniteValues)
{
    using enum da::Unavailable;
    EXPECT_EQ(da::shapiro_wilk(std::vector<double>{1, 2}).reason(), outside_3_to_5000);
    EXPECT_EQ(da::shapiro_wilk(std::vector<double>{}).reason(), outside_3_to_5000);
    EXPECT_EQ(da::shapiro_wilk(std::vector<double>(5001, 1.0)).reason(), outside_3_to_5000);
    EXPECT_EQ(da::shapiro_wilk(std::vector<double>{2, 2, 2}).reason(), all_equal);
    EXPECT_EQ(da::shapiro_wilk(std::vector<double>{0.0, -0.0, 0.0}).reason(), all_equal);
    std::vector<double> most(5000);
    for (std::size_t i = 0; i < most.size(); ++i)
        most[i] = static_cast<double>(i % 97);
    EXPECT_TRUE(da::shapiro_wilk(most).has_value());
    for (const std::vector<double>& odd : {std::vector<double>{1, 2, nan_value}, std::vector<double>{nan_value, 2, 3},
                                           std::vector<double>{1, 2, inf}, std::vector<double>{-inf, 2, 3, 4}}) {
        const auto result = da::shapiro_wilk(odd);
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(std::isnan(result->w) && std::isnan(result->p));
    }
}

// One block of further_fixture.txt: the line of its values, the values, and the key and expected
// text of each line after them.
struct FixtureCase
{
    int line = 0;
    std::vector<double> values;
    std::vector<std::pair<std::string, std::string>> texts; // key, expected text
};

// Lines are key, tab, rest. A values line starts a new case with its doubles, and from_chars must
// read each one whole. Any other key adds its text to the latest case. Blank lines and lines
// starting with '#' are skipped. Malformed lines add a failure but do not stop the reading.
std::vector<FixtureCase> read_fixture()
{
    std::ifstream in(DA_TEST_DATA_DIR "/further_fixture.txt");
    if (!in) {
        ADD_FAILURE() << "cannot open further_fixture.txt";
        return {};
    }
    std::vector<FixtureCase> cases;
    std::string line;
    // number counts every line read, skipped ones included, so it matches the line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line.front() == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            ADD_FAILURE() << "line " << number << " has no tab";
            continue;
        }
        const std::string key = line.substr(0, tab);
        const std::string rest = line.substr(tab + 1);
        if (key == "values") {
            FixtureCase c;
            c.line = number;
            std::istringstream words(rest);
            // Words are split on white space, so several spaces between values do no harm.
            for (std::string word; words >> word;) {
                double value = 0.0;
                const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
                if (error != std::errc() || end != word.data() + word.size()) ADD_FAILURE() << "unreadable " << word;
                c.values.push_back(value);
            }
            cases.push_back(std::move(c));
        } else if (!cases.empty()) {
            cases.back().texts.emplace_back(key, rest);
        } else {
            ADD_FAILURE() << "line " << number << ": " << key << " before any values";
        }
    }
    return cases;
}

// W and p as thousandths, from "W=0.934, p=0.412"; "p<0.001" counts as 0.
std::pair<long, long> thousandths(const std::string& text)
{
    // Reads the number right after the label. from_chars stops at the comma, so "W=0.934, p=0.412"
    // gives 934 and 412 after rounding value × 1000.
    auto number_after = [&](const std::string& label) {
        if (label == "p=" && text.ends_with("p<0.001")) return 0L;
        const auto at = text.find(label);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << label << " in " << text;
            return 0L;
        }
        double value = nan_value;
        std::from_chars(text.data() + at + label.size(), text.data() + text.size(), value);
        return std::lround(value * 1000);
    };
    return {number_after("W="), number_after("p=")};
}

// Every fixture case runs through compute_results as the results table would, and each of its nine
// texts must match the fixture. The one exception is a differing Shapiro–Wilk text with numbers,
// where W and p may each be one thousandth off.
TEST(FurtherMeasuresFixture, EveryTextMatchesTheOracle)
{
    const std::vector<FixtureCase> cases = read_fixture();
    // At least 300 cases are required, so a short or unreadable fixture cannot pass with few
    // comparisons.
    ASSERT_GE(cases.size(), 300u);
    int compared = 0;
    int differing = 0;
    int w_differs = 0;
    int p_differs = 0;
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fixture line " << c.line);
        // Through the results layer, as the results table shows them: the nine further options ticked alone.
        da::AnalysisOptions options = da::default_analysis_options();
        // Only the options from further_options_start onward are ticked, so the results come out
        // as the nine further measures in the order of keys.
        for (std::size_t i = 0; i < options.size(); ++i)
            options[i].second = i >= da::further_options_start;
        const da::Computation computation = da::compute_results(options, c.values);
        const char* const keys[] = {
            "count",           "minimum",         "maximum",     "sum", "standard_error", "confidence_interval",
            "sample_skewness", "sample_kurtosis", "shapiro_wilk"};
        ASSERT_EQ(computation.results.size(), std::size(keys));
        std::vector<std::pair<std::string, std::string>> actual;
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            // Each result carries the label of the option it answers.
            EXPECT_EQ(computation.results[i].label, options[da::further_options_start + i].first);
            actual.emplace_back(keys[i], da::result_text(computation.results[i].value).toStdString());
        }
        ASSERT_EQ(c.texts.size(), actual.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            const auto& [key, expected] = c.texts[i];
            ASSERT_EQ(key, actual[i].first);
            const std::string& text = actual[i].second;
            // compared counts only Shapiro–Wilk texts that begin with W=, leaving out those that
            // do not.
            compared += key == "shapiro_wilk" && expected.starts_with("W=");
            // Texts of the other measures, equal texts, and expected texts without W= must all
            // match exactly.
            if (key != "shapiro_wilk" || text == expected || !expected.starts_with("W=")) {
                EXPECT_EQ(text, expected) << key;
                continue;
            }
            // scipy works in single precision: its last decimal may be one unit off.
            ++differing;
            // Both texts are reduced to whole thousandths, so the one-unit allowance can be
            // checked as integers.
            const auto [w, p] = thousandths(text);
            const auto [expected_w, expected_p] = thousandths(expected);
            EXPECT_LE(std::abs(w - expected_w), 1) << text << " against " << expected;
            EXPECT_LE(std::abs(p - expected_p), 1) << text << " against " << expected;
            // w_differs and p_differs count which of the two numbers was off, for the printed
            // summary.
            w_differs += w != expected_w;
            p_differs += p != expected_p;
            // Each differing text is printed, along with the totals below, so the test log shows
            // how far from scipy the texts lie.
            std::cout << "fixture line " << c.line << " (" << c.values.size() << " values): " << text << ", scipy "
                      << expected << '\n';
        }
    }
    // At most one in twenty of the compared texts may differ: with 300 compared, that is 15.
    EXPECT_LE(differing, compared / 20) << "most texts should match scipy's exactly";
    std::cout << "Shapiro-Wilk texts one unit from scipy's: " << differing << " of " << compared << " (W " << w_differs
              << ", p " << p_differs << ")\n";
}

} // namespace
