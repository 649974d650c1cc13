#include "analysis/further_measures.h"

#include "analysis/measures.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/policies/policy.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <numbers>
#include <vector>

namespace da {

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Boost throws on arguments outside a distribution's domain; a NaN result suits IEEE-style measures better.
using QuietPolicy =
    boost::math::policies::policy<boost::math::policies::domain_error<boost::math::policies::ignore_error>,
                                  boost::math::policies::overflow_error<boost::math::policies::ignore_error>>;
using Normal = boost::math::normal_distribution<double, QuietPolicy>;
using StudentsT = boost::math::students_t_distribution<double, QuietPolicy>;

bool all_equal(std::span<const double> values)
{
    return std::all_of(values.begin(), values.end(), [&](double x) { return x == values.front(); });
}

double polynomial(std::initializer_list<double> coefficients, double x)
{
    // Horner's rule over c0 + c1 x + c2 x^2 + ...
    double result = 0.0;
    for (auto c = std::rbegin(coefficients); c != std::rend(coefficients); ++c)
        result = result * x + *c;
    return result;
}

// Royston's approximations to the Shapiro-Wilk coefficients a_(n-j), j = 0 .. n/2 - 1, for the upper half
// of the sorted values; the lower half mirrors them with the opposite sign (a_(j+1) = -a_(n-j)).
std::vector<double> upper_coefficients(std::size_t n)
{
    const std::size_t half = n / 2;
    std::vector<double> a(half);
    if (n == 3) {
        a[0] = std::numbers::sqrt2 / 2;
        return a;
    }
    // Expected normal order statistics approximated by Blom's scores m_i = Phi^-1((i - 3/8) / (n + 1/4)),
    // taken from the lower tail, where the quantile keeps its relative accuracy.
    const Normal normal;
    const double nn = static_cast<double>(n);
    std::vector<double> m(half);
    double sum_m2 = 0.0;
    for (std::size_t j = 0; j < half; ++j) {
        m[j] = -quantile(normal, (static_cast<double>(j) + 0.625) / (nn + 0.25));
        sum_m2 += m[j] * m[j];
    }
    sum_m2 *= 2; // both halves; the middle score of an odd count is 0
    const double u = 1 / std::sqrt(nn);
    const double root_m2 = std::sqrt(sum_m2);
    a[0] = m[0] / root_m2 + polynomial({0, 0.221157, -0.147981, -2.071190, 4.434685, -2.706056}, u);
    // The remaining coefficients are the scores normalised so that the sum of all a_i^2 is 1.
    std::size_t first_plain = 1;
    double rest_m2 = sum_m2 - 2 * m[0] * m[0];
    double rest_a2 = 1 - 2 * a[0] * a[0];
    if (n > 5) {
        a[1] = m[1] / root_m2 + polynomial({0, 0.042981, -0.293762, -1.752461, 5.682633, -3.582633}, u);
        first_plain = 2;
        rest_m2 -= 2 * m[1] * m[1];
        rest_a2 -= 2 * a[1] * a[1];
    }
    const double scale = std::sqrt(rest_a2 / rest_m2);
    for (std::size_t j = first_plain; j < half; ++j)
        a[j] = m[j] * scale;
    return a;
}

} // namespace

std::size_t count(std::span<const double> values)
{
    return values.size();
}

double minimum(std::span<const double> values)
{
    if (values.empty()) return nan_value;
    double smallest = values.front();
    for (double x : values) {
        if (std::isnan(x)) return x;
        if (x < smallest || (x == smallest && std::signbit(x))) smallest = x;
    }
    return smallest;
}

double maximum(std::span<const double> values)
{
    if (values.empty()) return nan_value;
    double largest = values.front();
    for (double x : values) {
        if (std::isnan(x)) return x;
        if (x > largest || (x == largest && !std::signbit(x))) largest = x;
    }
    return largest;
}

double sum(std::span<const double> values)
{
    return exact_sum(values);
}

Outcome<double> standard_error_of_mean(std::span<const double> values)
{
    return standard_error_of_mean(values.size(), sample_standard_deviation(values));
}

Outcome<double> standard_error_of_mean(std::size_t n, std::optional<double> standard_deviation)
{
    if (n < 2 || !standard_deviation) return Unavailable::too_few_2;
    return *standard_deviation / std::sqrt(static_cast<double>(n));
}

Outcome<Interval> confidence_interval_of_mean(std::span<const double> values)
{
    const double m = mean(values);
    return confidence_interval_of_mean(values.size(), m, sample_standard_deviation(values, m));
}

Outcome<Interval> confidence_interval_of_mean(std::size_t n, double mean_of_values,
                                              std::optional<double> standard_deviation)
{
    const Outcome<double> error = standard_error_of_mean(n, standard_deviation);
    if (!error) return error.reason();
    const double t = quantile(StudentsT(static_cast<double>(n - 1)), 0.975);
    const double half_width = t * *error;
    return Interval{mean_of_values - half_width, mean_of_values + half_width};
}

Outcome<double> sample_skewness(std::span<const double> values)
{
    return sample_skewness(values, mean(values));
}

Outcome<double> sample_skewness(std::span<const double> values, double mean_of_values)
{
    const auto n = static_cast<double>(values.size());
    if (values.size() < 3) return Unavailable::too_few_3;
    if (all_equal(values)) return Unavailable::all_equal;
    return skewness(values, mean_of_values) * std::sqrt(n * (n - 1)) / (n - 2);
}

Outcome<double> sample_kurtosis(std::span<const double> values)
{
    return sample_kurtosis(values, mean(values));
}

Outcome<double> sample_kurtosis(std::span<const double> values, double mean_of_values)
{
    const auto n = static_cast<double>(values.size());
    if (values.size() < 4) return Unavailable::too_few_4;
    if (all_equal(values)) return Unavailable::all_equal;
    const double g2 = excess_kurtosis(values, mean_of_values);
    return ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3));
}

Outcome<ShapiroWilk> shapiro_wilk(std::span<const double> values)
{
    if (values.size() < 3 || values.size() > 5000) return Unavailable::outside_3_to_5000;
    return shapiro_wilk_of_sorted(sorted_copy(values));
}

Outcome<ShapiroWilk> shapiro_wilk_of_sorted(std::span<const double> sorted)
{
    const std::size_t n = sorted.size();
    if (n < 3 || n > 5000) return Unavailable::outside_3_to_5000;
    // NaNs sort to the end, infinities to the ends: W has no meaning then.
    if (!std::isfinite(sorted.front()) || !std::isfinite(sorted.back())) return ShapiroWilk{nan_value, nan_value};
    if (sorted.front() == sorted.back()) return Unavailable::all_equal;

    // W does not change when the values are scaled by a power of two or shifted. Scaled into [-1, 1], then
    // measured from the middle value, neither differences nor squares can overflow or underflow, and a
    // large common offset goes: the mean of the shifted values is small, so its rounding no longer adds a
    // noticeable n * (rounding)^2 to the sum of squares.
    const int exponent = std::ilogb(std::max(std::abs(sorted.front()), std::abs(sorted.back()))) + 1;
    const double middle = std::scalbn(sorted[n / 2], -exponent);
    std::vector<double> shifted(n);
    std::transform(sorted.begin(), sorted.end(), shifted.begin(),
                   [&](double x) { return std::scalbn(x, -exponent) - middle; });
    const double squares = *sample_variance(shifted) * static_cast<double>(n - 1);

    // sum a_i x_(i), paired as a_(n-j) (x_(n-j) - x_(j+1)).
    const std::vector<double> a = upper_coefficients(n);
    double numerator = 0.0;
    for (std::size_t j = 0; j < a.size(); ++j)
        numerator += a[j] * (shifted[n - 1 - j] - shifted[j]);
    const double w = std::min(numerator * numerator / squares, 1.0);
    return ShapiroWilk{w, shapiro_wilk_p_value(w, n)};
}

double shapiro_wilk_p_value(double w, std::size_t n)
{
    if (n < 3 || n > 5000 || !(w > 0 && w <= 1)) return nan_value;
    const double nn = static_cast<double>(n);
    if (n == 3) {
        // Exact for three normal values. W is at least 3/4, where asin(sqrt(W)) = pi/3.
        const double p = 6 / std::numbers::pi * (std::asin(std::sqrt(w)) - std::numbers::pi / 3);
        return std::clamp(p, 0.0, 1.0);
    }
    const double log_complement = std::log1p(-w);
    double z = 0.0;
    if (n <= 11) {
        const double gamma = polynomial({-2.273, 0.459}, nn);
        // The transformed W grows without bound as gamma - log(1 - W) falls to 0: the p-value tends to 0.
        if (gamma - log_complement <= 0) return 0.0;
        const double transformed = -std::log(gamma - log_complement);
        const double mu = polynomial({0.5440, -0.39978, 0.025054, -6.714e-4}, nn);
        const double sigma = std::exp(polynomial({1.3822, -0.77857, 0.062767, -0.0020322}, nn));
        z = (transformed - mu) / sigma;
    } else {
        const double log_n = std::log(nn);
        const double mu = polynomial({-1.5861, -0.31082, -0.083751, 0.0038915}, log_n);
        const double sigma = std::exp(polynomial({-0.4803, -0.082676, 0.0030302}, log_n));
        z = (log_complement - mu) / sigma;
    }
    return cdf(complement(Normal(), z));
}

namespace {

// The values of weight above 0 (weights are whole numbers, so the list is the repeated one without its repeats).
std::vector<double> weighted_present(WeightedValues list)
{
    std::vector<double> present;
    for (std::size_t i = 0; i < list.values.size(); ++i)
        if (list.weights[i] > 0) present.push_back(list.values[i]);
    return present;
}

} // namespace

std::size_t count(WeightedValues list)
{
    return static_cast<std::size_t>(weight_total(list.weights));
}

double minimum(WeightedValues list)
{
    return minimum(weighted_present(list));
}

double maximum(WeightedValues list)
{
    return maximum(weighted_present(list));
}

double sum(WeightedValues list)
{
    return exact_sum(list);
}

Outcome<double> sample_skewness(WeightedValues list, double mean_of_values)
{
    const double n = weight_total(list.weights);
    if (n < 3) return Unavailable::too_few_3;
    if (all_equal(weighted_present(list))) return Unavailable::all_equal;
    return skewness(list, mean_of_values) * std::sqrt(n * (n - 1)) / (n - 2);
}

Outcome<double> sample_kurtosis(WeightedValues list, double mean_of_values)
{
    const double n = weight_total(list.weights);
    if (n < 4) return Unavailable::too_few_4;
    if (all_equal(weighted_present(list))) return Unavailable::all_equal;
    const double g2 = excess_kurtosis(list, mean_of_values);
    return ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3));
}

Outcome<ShapiroWilk> shapiro_wilk_of_sorted(WeightedValues sorted)
{
    const double n = weight_total(sorted.weights);
    if (n < 3 || n > 5000) return Unavailable::outside_3_to_5000;
    std::vector<double> repeated;
    repeated.reserve(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < sorted.values.size(); ++i)
        repeated.insert(repeated.end(), static_cast<std::size_t>(sorted.weights[i]), sorted.values[i]);
    return shapiro_wilk_of_sorted(std::span<const double>(repeated));
}

} // namespace da
