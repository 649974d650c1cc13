#pragma once

// Statistics that the distribution charts draw: histogram bins, box-plot figures, a kernel density
// estimate, the points of the empirical distribution function and of the normal Q-Q plot, and the mean with
// its confidence interval. Renderers take these numbers and draw.
//
// A chart cannot place an infinite or NaN value, so every function here throws std::domain_error when a
// value is not finite, and std::invalid_argument for an empty list.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace da {

// Equal-width bins spanning the smallest to the largest value (value - 0.5 to value + 0.5 when all values
// are equal). Bin i holds the values in [edges[i], edges[i+1]); the last bin also holds its right edge.
struct HistogramBins
{
    std::vector<double> edges;       // bin_count + 1 edges, ascending
    std::vector<std::size_t> counts; // bin_count counts
};
// Throws std::invalid_argument when bin_count < 1.
HistogramBins histogram_bins(std::span<const double> values, int bin_count);

// Box-plot figures. Quartiles by linear interpolation between closest ranks (quantile_linear_of_sorted).
// Each whisker ends at the most extreme value within 1.5 interquartile ranges beyond its box edge (at the
// box edge itself when no value lies between the box and that limit); the values beyond the whiskers are
// the outliers, in list order.
struct BoxPlotStatistics
{
    double first_quartile = 0.0;
    double median = 0.0;
    double third_quartile = 0.0;
    double lower_whisker = 0.0;
    double upper_whisker = 0.0;
    std::vector<double> outliers;
};
BoxPlotStatistics box_plot_statistics(std::span<const double> values);

// Gaussian kernel density estimate with Scott's bandwidth n^(-1/5) * s (s the sample standard deviation,
// divisor n - 1), evaluated at point_count evenly spaced points from the smallest to the largest value:
// density(x) = 1 / (n bandwidth sqrt(2 pi)) * sum exp(-((x - x_i) / bandwidth)^2 / 2).
struct KernelDensity
{
    double bandwidth = 0.0;
    std::vector<double> points;
    std::vector<double> densities; // one per point
};
// Empty when the bandwidth is not positive: fewer than two values, or all values equal.
std::optional<KernelDensity> gaussian_kde_scott(std::span<const double> values, std::size_t point_count);

// Points (k-th smallest value, k / n) for k = 1 .. n of the empirical distribution function.
struct EcdfPoints
{
    std::vector<double> values;    // ascending
    std::vector<double> fractions; // k / n
};
EcdfPoints ecdf_points(std::span<const double> values);

// The plotting position of the i-th smallest of n values (i from 1), as R's ppoints: (i - a) / (n + 1 - 2a) with
// a = 3/8 for n <= 10 and 1/2 above.
double plotting_position(std::size_t i, std::size_t n);

// The points of a normal Q-Q plot: the k-th smallest value against the standard normal quantile of the k-th
// plotting position, and the reference line through the first and the third quartile pairs, as R's qqline: the
// sample quartiles (quantile_linear_of_sorted, R's type 7) against the normal quantiles of 0.25 and 0.75.
//
// `resolution` thins the points for drawing; 0 keeps them all. Otherwise a point is kept only when it lies at least
// 1/resolution of the values' extent (horizontally: of the theoretical quantiles' extent) away from the point kept
// before it in either direction. Both coordinates grow with the rank, so every point left out lies within that
// distance of a kept point on both axes: at a resolution finer than the pixels of the drawing, the kept markers
// cover what all of them would. The first and the last point (the tails) are always kept.
struct NormalQqPoints
{
    std::vector<double> theoretical;         // ascending standard normal quantiles
    std::vector<double> sample;              // the values at the same ranks, ascending
    std::vector<std::size_t> ranks;          // the rank k (from 1) of each kept point
    double first_quartile_theoretical = 0.0; // the normal quantile of 0.25
    double first_quartile = 0.0;
    double third_quartile_theoretical = 0.0; // the normal quantile of 0.75
    double third_quartile = 0.0;
};
// Throws std::invalid_argument for fewer than two values or all values equal (no line and no spread to show).
NormalQqPoints normal_qq_points(std::span<const double> values, std::size_t resolution = 0);

// The mean and, from two values on, its 95% confidence interval (confidence_interval_of_mean).
struct MeanInterval
{
    double mean = 0.0;
    std::optional<double> lower;
    std::optional<double> upper;
};
MeanInterval mean_with_interval(std::span<const double> values);

} // namespace da
