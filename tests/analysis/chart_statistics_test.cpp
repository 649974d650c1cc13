// The numbers the distribution charts draw.

#include "analysis/chart_statistics.h"
#include "analysis/qq_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Ten bins over three equal values. With no range to split, the expected edges run from 4.5 to
// 5.5, eleven edges for ten bins, and all three values fall into a single bin.
TEST(HistogramBins, EqualValuesSpanHalfAUnitEachSide)
{
    const da::HistogramBins bins = da::histogram_bins(std::vector<double>{5, 5, 5}, 10);
    ASSERT_EQ(bins.edges.size(), 11u);
    ASSERT_EQ(bins.counts.size(), 10u);
    EXPECT_EQ(bins.edges.front(), 4.5);
    EXPECT_EQ(bins.edges.back(), 5.5);
    std::size_t filled = 0;
    for (const std::size_t count : bins.counts) {
        if (count != 0) {
            EXPECT_EQ(count, 3u);
            ++filled;
        }
    }
    EXPECT_EQ(filled, 1u);
}

// The values 0 to 10 into five bins: a width of (10 − 0)/5 = 2 gives edges 0, 2, 4, 6, 8 and 10.
TEST(HistogramBins, LeftClosedBinsAndALastBinHoldingTheLargest)
{
    std::vector<double> values;
    for (int k = 0; k <= 10; ++k)
        values.push_back(k);
    const da::HistogramBins bins = da::histogram_bins(values, 5);
    EXPECT_EQ(bins.edges, (std::vector<double>{0, 2, 4, 6, 8, 10}));
    // [0,2) holds 0 and 1, ..., [8,10] holds 8, 9 and 10.
    EXPECT_EQ(bins.counts, (std::vector<std::size_t>{2, 2, 2, 2, 3}));
}

// Infinite or NaN values throw domain_error; zero bins or an empty list throw invalid_argument.
TEST(HistogramBins, RejectsWhatCannotBeBinned)
{
    EXPECT_THROW(da::histogram_bins(std::vector<double>{1, std::numeric_limits<double>::infinity()}, 10),
                 std::domain_error);
    EXPECT_THROW(da::histogram_bins(std::vector<double>{1, std::nan("")}, 10), std::domain_error);
    EXPECT_THROW(da::histogram_bins(std::vector<double>{1, 2}, 0), std::invalid_argument);
    EXPECT_THROW(da::histogram_bins(std::vector<double>{}, 10), std::invalid_argument);
}

// One box-plot case: the sample, its five expected box numbers, and the outliers beyond the
// whisker limits.
struct BoxCase
{
    std::vector<double> values;
    double q1, median, q3, lower_whisker, upper_whisker;
    std::vector<double> outliers;
};

TEST(BoxPlotStatistics, WhiskersAtTheMostExtremeValuesWithinReach)
{
    // The expected quartiles equal interpolation at position (n − 1)·p in the sorted values. For
    // 1, 2, 3, 4, 100 that is position 1 for p = 0.25, so Q1 = 2 and Q3 = 4. The reach 1.5 · 2 = 3
    // puts the limits at −1 and 7, which leaves 100 an outlier and 4 the upper whisker.
    const std::vector<BoxCase> cases{
        {{1, 2, 3, 4, 100}, 2, 3, 4, 1, 4, {100}},
        // 6.5 lies 1.25 interquartile ranges above the box: inside the reach of 1.5, so it ends the whisker.
        {{1, 2, 3, 4, 6.5}, 2, 3, 4, 1, 6.5, {}},
        // Sorted -50 1 2 3 4 5 100: quartiles 1.5 and 4.5, reach 4.5, so the limits are -3 and 9.
        {{-50, 1, 2, 3, 4, 100, 5}, 1.5, 3, 4.5, 1, 5, {-50, 100}},
        {{7}, 7, 7, 7, 7, 7, {}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.values.front());
        const da::BoxPlotStatistics box = da::box_plot_statistics(c.values);
        EXPECT_EQ(box.first_quartile, c.q1);
        EXPECT_EQ(box.median, c.median);
        EXPECT_EQ(box.third_quartile, c.q3);
        EXPECT_EQ(box.lower_whisker, c.lower_whisker);
        EXPECT_EQ(box.upper_whisker, c.upper_whisker);
        EXPECT_EQ(box.outliers, c.outliers);
    }
}

// ECDF points are the sorted values, with ties kept as separate points, each against its rank over
// n. Since 3/3 is exactly 1, the last fraction is compared exactly.
TEST(EcdfPoints, KthSmallestAgainstKOverN)
{
    const da::EcdfPoints ecdf = da::ecdf_points(std::vector<double>{2, 1, 2});
    EXPECT_EQ(ecdf.values, (std::vector<double>{1, 2, 2}));
    ASSERT_EQ(ecdf.fractions.size(), 3u);
    EXPECT_DOUBLE_EQ(ecdf.fractions[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(ecdf.fractions[1], 2.0 / 3);
    EXPECT_EQ(ecdf.fractions[2], 1.0);
}

// The grid step is (3 − 0)/4 = 0.75 for five points. The bandwidth works out as 0.803 × 1.528 ≈
// 1.226.
TEST(GaussianKdeScott, MatchesTheClosedForm)
{
    // Values 0, 1, 3: s^2 = 7/3, bandwidth 3^(-1/5) s; densities worked out separately in Python.
    const auto kde = da::gaussian_kde_scott(std::vector<double>{0, 1, 3}, 5);
    ASSERT_TRUE(kde.has_value());
    EXPECT_NEAR(kde->bandwidth, 1.226207990084442, 1e-14);
    EXPECT_EQ(kde->points, (std::vector<double>{0, 0.75, 1.5, 2.25, 3}));
    const std::vector<double> expected{0.19165564463735402, 0.216307398931336, 0.20243610883470523, 0.17459071277873445,
                                       0.14256473531710825};
    ASSERT_EQ(kde->densities.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(kde->densities[i], expected[i], 1e-14) << "point " << i;
}

TEST(GaussianKdeScott, EveryPointIsTheSumOfTheKernelsOfAllValues)
{
    // A skewed sample with a far outlier and ties: the densities at 100 points against the defining sum, to a
    // relative error far below what a drawing can show.
    std::mt19937 generator(11);
    // Gamma values rounded to tenths give ties, and 250 stretches the grid far past the bulk,
    // where densities become tiny.
    std::gamma_distribution<double> gamma(2.0, 3.0);
    std::vector<double> values(3000);
    for (double& v : values)
        v = std::round(gamma(generator) * 10) / 10;
    values.push_back(250);
    const auto kde = da::gaussian_kde_scott(values, 100);
    ASSERT_TRUE(kde.has_value());
    ASSERT_EQ(kde->densities.size(), 100u);
    const double pi = 3.141592653589793;
    for (std::size_t j = 0; j < 100; ++j) {
        double sum = 0;
        for (double x : values) {
            const double z = (kde->points[j] - x) / kde->bandwidth;
            sum += std::exp(-0.5 * z * z);
        }
        // Each expected density is the mean of Gaussian kernels of width h at that point: sum / (n
        // · h · √(2π)).
        const double expected = sum / (double(values.size()) * kde->bandwidth * std::sqrt(2 * pi));
        // The relative tolerance is 1e-11. The 1e-300 term keeps the bound above zero where the
        // expected density underflows to 0.
        EXPECT_NEAR(kde->densities[j], expected, 1e-11 * expected + 1e-300) << "point " << j;
    }
}

// Without spread there is no Scott bandwidth: one value or all-equal values give an empty result
// rather than a throw.
TEST(GaussianKdeScott, NoBandwidthWithoutSpread)
{
    EXPECT_FALSE(da::gaussian_kde_scott(std::vector<double>{4}, 100).has_value());
    EXPECT_FALSE(da::gaussian_kde_scott(std::vector<double>{4, 4, 4}, 100).has_value());
}

} // namespace

namespace {

// Positions are (k − a)/(n + 1 − 2a). For n = 11, a = 1/2 makes the denominator 11, so rank 1
// gives 0.5/11.
TEST(NormalQqPoints, PlottingPositionsAsRsPpoints)
{
    // a = 3/8 up to ten values, 1/2 above.
    EXPECT_DOUBLE_EQ(da::plotting_position(1, 10), (1 - 0.375) / (10 + 1 - 0.75));
    EXPECT_DOUBLE_EQ(da::plotting_position(10, 10), (10 - 0.375) / 10.25);
    EXPECT_DOUBLE_EQ(da::plotting_position(1, 11), 0.5 / 11);
    EXPECT_DOUBLE_EQ(da::plotting_position(11, 11), 10.5 / 11);
}

TEST(NormalQqPoints, MatchScipyNormalQuantilesAndQqline)
{
    // At least nine fixture cases must be read, so an unreadable or short fixture fails instead of
    // passing an empty loop.
    const std::vector<da::test::QqFixtureCase> cases = da::test::read_qq_fixture();
    ASSERT_GE(cases.size(), 9u);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.values.size() << " values");
        const da::NormalQqPoints qq = da::normal_qq_points(c.values);
        ASSERT_EQ(qq.theoretical.size(), c.theoretical.size());
        // The sample axis must be the input sorted ascending, with ranks counted from 1.
        std::vector<double> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(qq.sample, sorted);
        for (std::size_t k = 0; k < c.theoretical.size(); ++k) {
            da::test::expect_close(qq.theoretical[k], c.theoretical[k], "theoretical quantile");
            EXPECT_EQ(qq.ranks[k], k + 1);
        }
        // c.line holds the two quartile pairs of the reference line. The theoretical x is compared
        // within a tolerance and the sample quartile exactly.
        da::test::expect_close(qq.first_quartile_theoretical, c.line[0], "x of the first quartile pair");
        EXPECT_EQ(qq.first_quartile, c.line[1]);
        da::test::expect_close(qq.third_quartile_theoretical, c.line[2], "x of the third quartile pair");
        EXPECT_EQ(qq.third_quartile, c.line[3]);
    }
}

// 200000 skewed values are thinned at a resolution of 1000. A step is a thousandth of the full
// range on each axis. The thinned set must keep the first and last ranks and the same quartiles as
// the full set.
TEST(NormalQqPoints, ThinnedPointsCoverEveryPointWithinAStepAndKeepTheTails)
{
    std::mt19937 generator(7);
    std::lognormal_distribution<double> skewed(0.0, 1.0);
    std::vector<double> values(200000);
    for (double& v : values)
        v = std::round(skewed(generator) * 100) / 100; // ties as well as a long tail
    const da::NormalQqPoints all = da::normal_qq_points(values);
    constexpr std::size_t resolution = 1000;
    const da::NormalQqPoints thin = da::normal_qq_points(values, resolution);
    const double x_step = (all.theoretical.back() - all.theoretical.front()) / resolution;
    const double y_step = (all.sample.back() - all.sample.front()) / resolution;

    ASSERT_LE(thin.ranks.size(), 2 * resolution + 1);
    ASSERT_GE(thin.ranks.size(), resolution / 2);
    EXPECT_EQ(thin.ranks.front(), 1u);
    EXPECT_EQ(thin.ranks.back(), values.size());
    EXPECT_EQ(thin.first_quartile, all.first_quartile);
    EXPECT_EQ(thin.third_quartile, all.third_quartile);
    for (std::size_t i = 0; i < thin.ranks.size(); ++i) {
        const std::size_t k = thin.ranks[i];
        // Ranks start at 1, so rank k is index k − 1 of the full result. Kept points are copies of
        // full ones and are compared exactly.
        EXPECT_EQ(thin.theoretical[i], all.theoretical[k - 1]);
        EXPECT_EQ(thin.sample[i], all.sample[k - 1]);
        if (i == 0) continue;
        const std::size_t before = thin.ranks[i - 1];
        ASSERT_LT(before, k);
        // Every rank left out lies within a step of the kept point before it, on both axes ...
        for (std::size_t r = before + 1; r < k; ++r) {
            ASSERT_LT(all.theoretical[r - 1] - all.theoretical[before - 1], x_step) << "rank " << r;
            ASSERT_LT(all.sample[r - 1] - all.sample[before - 1], y_step) << "rank " << r;
        }
        // ... and a kept point is a step away, on one axis at least (the last one is kept anyway).
        if (k != values.size())
            EXPECT_TRUE(all.theoretical[k - 1] - all.theoretical[before - 1] >= x_step ||
                        all.sample[k - 1] - all.sample[before - 1] >= y_step)
                << "rank " << k;
    }
}

// The KDE returns nothing without spread, but Q-Q points throw instead: invalid_argument for one
// value or all-equal values, domain_error for a NaN.
TEST(NormalQqPoints, RefusesWhatHasNoSpread)
{
    EXPECT_THROW(da::normal_qq_points(std::vector<double>{3}), std::invalid_argument);
    EXPECT_THROW(da::normal_qq_points(std::vector<double>{2, 2, 2}), std::invalid_argument);
    EXPECT_THROW(da::normal_qq_points(std::vector<double>{1, std::nan("")}), std::domain_error);
}

// The half width is t · s / √n. Here that is 2.776 × 1.581 / 2.236 ≈ 1.963, so the interval runs
// from about 1.037 to 4.963. One value gives a mean but neither bound.
TEST(MeanWithInterval, TheConfidenceIntervalOfTheMeanFromTwoValuesOn)
{
    // 1..5: mean 3, s = sqrt(2.5), t(0.975, 4) = 2.7764451051977987 (scipy.stats.t.ppf).
    const da::MeanInterval five = da::mean_with_interval(std::vector<double>{1, 2, 3, 4, 5});
    EXPECT_EQ(five.mean, 3);
    const double half = 2.7764451051977987 * std::sqrt(2.5) / std::sqrt(5.0);
    ASSERT_TRUE(five.lower && five.upper);
    EXPECT_NEAR(*five.lower, 3 - half, 1e-13);
    EXPECT_NEAR(*five.upper, 3 + half, 1e-13);
    const da::MeanInterval one = da::mean_with_interval(std::vector<double>{4.5});
    EXPECT_EQ(one.mean, 4.5);
    EXPECT_FALSE(one.lower || one.upper);
}

} // namespace
