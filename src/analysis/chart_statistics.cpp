#include "analysis/chart_statistics.h"

#include "analysis/measures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace da {

namespace {

void require_finite_values(std::span<const double> values)
{
    if (values.empty()) throw std::invalid_argument("no values to chart");
    if (!std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); }))
        throw std::domain_error("values that are infinite or not a number cannot be charted");
}

// count evenly spaced points from first to last, both included.
std::vector<double> evenly_spaced(double first, double last, std::size_t count)
{
    std::vector<double> points(count);
    if (count == 0) return points;
    if (count == 1) {
        points[0] = first;
        return points;
    }
    const auto steps = static_cast<double>(count - 1);
    const double step = (last - first) / steps;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const auto t = static_cast<double>(i);
        // When last - first exceeds the largest double, weigh the ends instead.
        points[i] = std::isfinite(step) ? first + t * step : first * (1.0 - t / steps) + last * (t / steps);
    }
    points[count - 1] = last;
    return points;
}

} // namespace

HistogramBins histogram_bins(std::span<const double> values, int bin_count)
{
    require_finite_values(values);
    if (bin_count < 1) throw std::invalid_argument("a histogram needs at least one bin");
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    double first = *smallest;
    double last = *largest;
    if (first == last) {
        first -= 0.5;
        last += 0.5;
    }
    HistogramBins bins;
    bins.edges = evenly_spaced(first, last, static_cast<std::size_t>(bin_count) + 1);
    bins.counts.assign(static_cast<std::size_t>(bin_count), 0);
    // Assigning by the edges themselves keeps each count consistent with the edges drawn.
    for (double x : values) {
        const auto above = std::upper_bound(bins.edges.begin(), bins.edges.end(), x);
        const auto index = std::clamp<std::ptrdiff_t>(above - bins.edges.begin() - 1, 0, bin_count - 1);
        ++bins.counts[static_cast<std::size_t>(index)];
    }
    return bins;
}

BoxPlotStatistics box_plot_statistics(std::span<const double> values)
{
    require_finite_values(values);
    const std::vector<double> sorted = sorted_copy(values);
    BoxPlotStatistics box;
    box.first_quartile = quantile_linear_of_sorted(sorted, 0.25);
    box.median = median_of_sorted(sorted);
    box.third_quartile = quantile_linear_of_sorted(sorted, 0.75);
    const double reach = 1.5 * (box.third_quartile - box.first_quartile);
    const double lower_limit = box.first_quartile - reach;
    const double upper_limit = box.third_quartile + reach;

    const auto lowest_inside = std::lower_bound(sorted.begin(), sorted.end(), lower_limit);
    box.lower_whisker =
        (lowest_inside == sorted.end() || *lowest_inside > box.first_quartile) ? box.first_quartile : *lowest_inside;
    const auto above_limit = std::upper_bound(sorted.begin(), sorted.end(), upper_limit);
    box.upper_whisker = (above_limit == sorted.begin() || *(above_limit - 1) < box.third_quartile) ? box.third_quartile
                                                                                                   : *(above_limit - 1);
    for (double x : values) {
        if (x < box.lower_whisker || x > box.upper_whisker) box.outliers.push_back(x);
    }
    return box;
}

std::optional<KernelDensity> gaussian_kde_scott(std::span<const double> values, std::size_t point_count)
{
    require_finite_values(values);
    const auto s = sample_standard_deviation(values);
    const auto n = static_cast<double>(values.size());
    if (!s || !(*s > 0.0) || !std::isfinite(*s)) return std::nullopt;
    KernelDensity kde;
    kde.bandwidth = std::pow(n, -0.2) * *s;
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    kde.points = evenly_spaced(*smallest, *largest, point_count);
    kde.densities.reserve(point_count);
    const double normalisation = 1.0 / (n * kde.bandwidth * std::sqrt(2.0 * std::numbers::pi));
    for (double point : kde.points) {
        double sum = 0.0;
        for (double x : values) {
            const double z = (point - x) / kde.bandwidth;
            sum += std::exp(-0.5 * z * z);
        }
        kde.densities.push_back(sum * normalisation);
    }
    return kde;
}

EcdfPoints ecdf_points(std::span<const double> values)
{
    require_finite_values(values);
    EcdfPoints ecdf;
    ecdf.values = sorted_copy(values);
    const auto n = static_cast<double>(values.size());
    ecdf.fractions.reserve(values.size());
    for (std::size_t k = 1; k <= values.size(); ++k)
        ecdf.fractions.push_back(static_cast<double>(k) / n);
    return ecdf;
}

} // namespace da
