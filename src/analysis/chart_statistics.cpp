#include "analysis/chart_statistics.h"

#include "analysis/further_measures.h"
#include "analysis/measures.h"

#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// The order of sorted_copy: -0 before 0, as the sort by the bits puts them.
bool as_sorted(double a, double b)
{
    return a < b || (a == b && std::signbit(a) && !std::signbit(b));
}

// A copy of the values with the order statistics of the given ranks (0-based) in their sorted places, found by
// selection; the other places hold the rest of the values in no particular order. Finite values only.
std::vector<double> with_ranks_in_place(std::span<const double> values, std::vector<std::size_t> ranks)
{
    std::vector<double> copy(values.begin(), values.end());
    std::sort(ranks.begin(), ranks.end());
    auto from = copy.begin();
    for (const std::size_t rank : ranks) {
        const auto place = copy.begin() + static_cast<std::ptrdiff_t>(rank);
        if (place < from) continue; // already placed
        std::nth_element(from, place, copy.end(), as_sorted);
        from = place + 1;
    }
    return copy;
}

const boost::math::normal_distribution<double> standard_normal;

double normal_quantile(double p)
{
    return boost::math::quantile(standard_normal, p);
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
    // The quartiles read only the order statistics on either side of their places (and the last place, for a
    // NaN, which finite values have none of): those are selected into their sorted places, the rest left unsorted.
    const std::size_t n = values.size();
    std::vector<std::size_t> ranks;
    for (const double p : {0.25, 0.5, 0.75}) {
        const auto below = static_cast<std::size_t>(std::floor(static_cast<double>(n - 1) * p));
        ranks.push_back(below);
        ranks.push_back(std::min(below + 1, n - 1));
    }
    ranks.push_back(n / 2); // the median's middle pair
    ranks.push_back(n / 2 == 0 ? 0 : n / 2 - 1);
    const std::vector<double> placed = with_ranks_in_place(values, ranks);
    BoxPlotStatistics box;
    box.first_quartile = quantile_linear_of_sorted(placed, 0.25);
    box.median = median_of_sorted(placed);
    box.third_quartile = quantile_linear_of_sorted(placed, 0.75);
    const double reach = 1.5 * (box.third_quartile - box.first_quartile);
    const double lower_limit = box.first_quartile - reach;
    const double upper_limit = box.third_quartile + reach;

    // The whiskers end at the lowest value not below the lower limit and the highest not above the upper one,
    // never inside the box.
    std::optional<double> lowest_inside;
    std::optional<double> highest_inside;
    for (double x : values) {
        if (x >= lower_limit && (!lowest_inside || as_sorted(x, *lowest_inside))) lowest_inside = x;
        if (x <= upper_limit && (!highest_inside || as_sorted(*highest_inside, x))) highest_inside = x;
    }
    box.lower_whisker = (!lowest_inside || *lowest_inside > box.first_quartile) ? box.first_quartile : *lowest_inside;
    box.upper_whisker =
        (!highest_inside || *highest_inside < box.third_quartile) ? box.third_quartile : *highest_inside;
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
    const double normalisation = 1.0 / (n * kde.bandwidth * std::sqrt(2.0 * std::numbers::pi));
    const std::size_t m = kde.points.size();
    std::vector<double> sums(m, 0.0);
    const double step = m > 1 ? (kde.points.back() - kde.points.front()) / static_cast<double>(m - 1) : 0.0;
    const double u = step / kde.bandwidth; // the spacing of the points in bandwidths
    if (!(u > 0) || !std::isfinite(u)) {
        for (std::size_t j = 0; j < m; ++j) {
            for (double x : values) {
                const double z = (kde.points[j] - x) / kde.bandwidth;
                sums[j] += std::exp(-0.5 * z * z);
            }
        }
    } else {
        // Along evenly spaced points a value's terms exp(-z^2 / 2) follow a recurrence: from the point nearest the
        // value outwards, each term is the one before times a ratio that shrinks by exp(-u^2) at every step. Three
        // exponentials per value instead of one per point; the terms only fall.
        //
        // A walk stops where its terms can no longer matter to any point further on: each point's sum is at least
        // the term of the value nearest it, exp(-d^2 / 2) at d bandwidths, and the n values' terms below 2^-60 / n of
        // that move it by less than 2^-60 of itself, below its own rounding. Where the nearest value is so far that
        // its term is 0, a walk goes on until its own terms are 0, as a sum of every term would.
        const auto nearest_point = [&](double x) {
            const double offset = std::round((x - kde.points.front()) / step);
            return static_cast<std::size_t>(std::clamp(offset, 0.0, static_cast<double>(m - 1)));
        };
        // The values nearest each point lie between the offsets lowest[i] and highest[i] (in bandwidths, point
        // minus value); from these the distance of every point to its nearest value.
        const double none = std::numeric_limits<double>::infinity();
        std::vector<double> lowest(m, none);
        std::vector<double> highest(m, -none);
        std::vector<std::uint32_t> nearest(values.size()); // m is far below 2^32 points
        std::vector<double> offset(values.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::size_t i = nearest_point(values[k]);
            const double e = (kde.points[i] - values[k]) / kde.bandwidth;
            nearest[k] = static_cast<std::uint32_t>(i);
            offset[k] = e;
            lowest[i] = std::min(lowest[i], e);
            highest[i] = std::max(highest[i], e);
        }
        // The nearest value of a point is among those nearest the closest points on either side that have any.
        std::vector<std::size_t> below(m, m); // the closest point at or before with values; m for none
        std::vector<std::size_t> above(m, m); // at or after
        for (std::size_t j = 0; j < m; ++j)
            below[j] = lowest[j] != none ? j : j > 0 ? below[j - 1] : m;
        for (std::size_t j = m; j-- > 0;)
            above[j] = lowest[j] != none ? j : j + 1 < m ? above[j + 1] : m;
        std::vector<double> floor(m); // below this a term is negligible at the point
        constexpr double negligible = 0x1p-60;
        for (std::size_t j = 0; j < m; ++j) {
            double distance = none;
            for (const std::size_t i : {below[j], above[j]}) {
                if (i == m) continue;
                const double shift = (static_cast<double>(j) - static_cast<double>(i)) * u;
                distance = std::min({distance, std::abs(shift + lowest[i]), std::abs(shift + highest[i])});
            }
            // Never below the least positive double: a term of 0 ends the walk.
            floor[j] = std::max(std::exp(-0.5 * distance * distance) * negligible / n,
                                std::numeric_limits<double>::denorm_min());
        }
        // A walk to the right stops below the least floor of the points still ahead of it, to the left likewise.
        std::vector<double> right_floor(floor);
        for (std::size_t j = m - 1; j-- > 0;)
            right_floor[j] = std::min(right_floor[j], right_floor[j + 1]);
        std::vector<double> left_floor(floor);
        for (std::size_t j = 1; j < m; ++j)
            left_floor[j] = std::min(left_floor[j], left_floor[j - 1]);

        const double shrink = std::exp(-u * u);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::size_t i = nearest[k];
            const double e = offset[k];
            const double first = std::exp(-0.5 * e * e);
            sums[i] += first;
            // The walks to either side, a step of each at a time (they touch different points).
            std::size_t right = i + 1;
            double right_term = first;
            double right_ratio = std::exp(-(e * u + 0.5 * u * u));
            std::size_t left = i; // the next point to the left is left - 1
            double left_term = first;
            double left_ratio = std::exp(e * u - 0.5 * u * u);
            bool right_on = right < m && right_term >= right_floor[right];
            bool left_on = left > 0 && left_term >= left_floor[left - 1];
            while (right_on && left_on) {
                right_term *= right_ratio;
                sums[right] += right_term;
                right_ratio *= shrink;
                ++right;
                left_term *= left_ratio;
                --left;
                sums[left] += left_term;
                left_ratio *= shrink;
                right_on = right < m && right_term >= right_floor[right];
                left_on = left > 0 && left_term >= left_floor[left - 1];
            }
            for (; right_on; right_on = right < m && right_term >= right_floor[right]) {
                right_term *= right_ratio;
                sums[right] += right_term;
                right_ratio *= shrink;
                ++right;
            }
            for (; left_on; left_on = left > 0 && left_term >= left_floor[left - 1]) {
                left_term *= left_ratio;
                --left;
                sums[left] += left_term;
                left_ratio *= shrink;
            }
        }
    }
    kde.densities.reserve(m);
    for (double sum : sums)
        kde.densities.push_back(sum * normalisation);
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

double plotting_position(std::size_t i, std::size_t n)
{
    const double a = n <= 10 ? 3.0 / 8.0 : 0.5;
    return (static_cast<double>(i) - a) / (static_cast<double>(n) + 1.0 - 2.0 * a);
}

NormalQqPoints normal_qq_points(std::span<const double> values, std::size_t resolution)
{
    require_finite_values(values);
    const std::size_t n = values.size();
    if (n < 2) throw std::invalid_argument("a Q-Q plot needs at least two values");
    const std::vector<double> sorted = sorted_copy(values);
    if (sorted.front() == sorted.back()) throw std::invalid_argument("a Q-Q plot needs values that are not all equal");

    NormalQqPoints qq;
    qq.first_quartile_theoretical = normal_quantile(0.25);
    qq.third_quartile_theoretical = normal_quantile(0.75);
    qq.first_quartile = quantile_linear_of_sorted(sorted, 0.25);
    qq.third_quartile = quantile_linear_of_sorted(sorted, 0.75);
    auto theoretical_at = [n](std::size_t k) { return normal_quantile(plotting_position(k, n)); };

    auto keep = [&](std::size_t k) {
        qq.ranks.push_back(k);
        qq.theoretical.push_back(theoretical_at(k));
        qq.sample.push_back(sorted[k - 1]);
    };
    if (resolution == 0) {
        qq.ranks.reserve(n);
        qq.theoretical.reserve(n);
        qq.sample.reserve(n);
        for (std::size_t k = 1; k <= n; ++k)
            keep(k);
        return qq;
    }

    // From each kept point, the next one is the first rank that moves a step on either axis: on the sample axis
    // found in the sorted values, on the theoretical axis through the normal distribution function (the plotting
    // positions are linear in the rank), corrected by the quantiles themselves.
    const double x_step = (theoretical_at(n) - theoretical_at(1)) / static_cast<double>(resolution);
    const double y_step = (sorted.back() - sorted.front()) / static_cast<double>(resolution);
    const double a = n <= 10 ? 3.0 / 8.0 : 0.5;
    const double denominator = static_cast<double>(n) + 1.0 - 2.0 * a;
    keep(1);
    std::size_t k = 1;
    while (k < n) {
        const double x_reach = qq.theoretical.back() + x_step;
        const double y_reach = qq.sample.back() + y_step;
        const auto by_sample = static_cast<std::size_t>(
            std::lower_bound(sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end(), y_reach) - sorted.begin() +
            1);
        const double estimate = std::ceil(boost::math::cdf(standard_normal, x_reach) * denominator + a);
        std::size_t by_theory =
            estimate >= static_cast<double>(n) ? n : static_cast<std::size_t>(std::max(estimate, 1.0));
        by_theory = std::max(by_theory, k + 1);
        while (by_theory > k + 1 && theoretical_at(by_theory - 1) >= x_reach)
            --by_theory;
        while (by_theory < n && theoretical_at(by_theory) < x_reach)
            ++by_theory;
        const std::size_t next = std::min({by_sample, by_theory, n});
        keep(next);
        k = next;
    }
    return qq;
}

MeanInterval mean_with_interval(std::span<const double> values)
{
    require_finite_values(values);
    MeanInterval result;
    result.mean = mean(values);
    const Outcome<Interval> interval =
        confidence_interval_of_mean(values.size(), result.mean, sample_standard_deviation(values, result.mean));
    if (interval) {
        result.lower = interval->lower;
        result.upper = interval->upper;
    }
    return result;
}

} // namespace da
