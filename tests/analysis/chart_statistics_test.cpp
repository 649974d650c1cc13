// The numbers the distribution charts draw.

#include "analysis/chart_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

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

TEST(HistogramBins, RejectsWhatCannotBeBinned)
{
    EXPECT_THROW(da::histogram_bins(std::vector<double>{1, std::numeric_limits<double>::infinity()}, 10),
                 std::domain_error);
    EXPECT_THROW(da::histogram_bins(std::vector<double>{1, std::nan("")}, 10), std::domain_error);
    EXPECT_THROW(da::histogram_bins(std::vector<double>{1, 2}, 0), std::invalid_argument);
    EXPECT_THROW(da::histogram_bins(std::vector<double>{}, 10), std::invalid_argument);
}

struct BoxCase
{
    std::vector<double> values;
    double q1, median, q3, lower_whisker, upper_whisker;
    std::vector<double> outliers;
};

TEST(BoxPlotStatistics, WhiskersAtTheMostExtremeValuesWithinReach)
{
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

TEST(EcdfPoints, KthSmallestAgainstKOverN)
{
    const da::EcdfPoints ecdf = da::ecdf_points(std::vector<double>{2, 1, 2});
    EXPECT_EQ(ecdf.values, (std::vector<double>{1, 2, 2}));
    ASSERT_EQ(ecdf.fractions.size(), 3u);
    EXPECT_DOUBLE_EQ(ecdf.fractions[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(ecdf.fractions[1], 2.0 / 3);
    EXPECT_EQ(ecdf.fractions[2], 1.0);
}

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

TEST(GaussianKdeScott, NoBandwidthWithoutSpread)
{
    EXPECT_FALSE(da::gaussian_kde_scott(std::vector<double>{4}, 100).has_value());
    EXPECT_FALSE(da::gaussian_kde_scott(std::vector<double>{4, 4, 4}, 100).has_value());
}

} // namespace
