#pragma once

// Further descriptive measures: count, extremes, sum, standard error and confidence interval of the mean,
// the sample (bias-corrected) skewness and kurtosis, and the Shapiro-Wilk test of normality. Like the
// functions of measures.h, each takes the values as a span and never changes them.
//
// A measure that is not available for the list returns the reason instead of a value, so that the caller
// can say why. Non-finite values go through IEEE arithmetic instead (a NaN or infinite mean gives NaN
// moments and interval ends), and a list holding NaN or an infinity gives a NaN Shapiro-Wilk statistic and
// p-value; only a list of one value repeated, an infinity included, counts as all equal.

#include "analysis/measures.h"

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <variant>

namespace da {

// A measure's value, or the reason it has none.
template <typename T> class Outcome
{
public:
    Outcome(T value) : state_(std::move(value)) {}
    Outcome(Unavailable reason) : state_(reason) {}

    bool has_value() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return has_value(); }
    // The value; throws std::bad_variant_access when there is none.
    const T& value() const { return std::get<T>(state_); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    // The reason; throws std::bad_variant_access when there is a value.
    Unavailable reason() const { return std::get<Unavailable>(state_); }

private:
    std::variant<T, Unavailable> state_;
};

struct Interval
{
    double lower = 0.0;
    double upper = 0.0;
};

struct ShapiroWilk
{
    double w = 0.0; // the statistic, in (0, 1]
    double p = 0.0; // the probability of a statistic this small from normal values
};

// Number of values, NaNs included.
std::size_t count(std::span<const double> values);

// Smallest and largest value in the sense of IEEE 754-2019 minimum and maximum: NaN when the list holds a
// NaN, -0 below +0. NaN for an empty list.
double minimum(std::span<const double> values);
double maximum(std::span<const double> values);

// The exact sum rounded once to a double (exact_sum of measures.h).
double sum(std::span<const double> values);

// Standard error of the mean s / sqrt(n), with s the sample standard deviation. Needs two values. The
// second form takes n and s as sample_standard_deviation() returns them.
Outcome<double> standard_error_of_mean(std::span<const double> values);
Outcome<double> standard_error_of_mean(std::size_t n, std::optional<double> standard_deviation);

// 95% confidence interval of the mean: mean -/+ t s / sqrt(n), with t the 0.975 quantile of Student's t
// distribution with n - 1 degrees of freedom. Needs two values. The second form takes n, the mean as
// mean() returns it and s as sample_standard_deviation() returns it.
Outcome<Interval> confidence_interval_of_mean(std::span<const double> values);
Outcome<Interval> confidence_interval_of_mean(std::size_t n, double mean_of_values,
                                              std::optional<double> standard_deviation);

// Sample skewness G1 = g1 sqrt(n (n - 1)) / (n - 2), with g1 = skewness() (Excel's SKEW). Needs three
// values, not all equal. The overload takes the mean as mean() returns it.
Outcome<double> sample_skewness(std::span<const double> values);
Outcome<double> sample_skewness(std::span<const double> values, double mean_of_values);

// Sample excess kurtosis G2 = ((n + 1) g2 + 6) (n - 1) / ((n - 2) (n - 3)), with g2 = excess_kurtosis()
// (Excel's KURT). Needs four values, not all equal. The overload takes the mean as mean() returns it.
Outcome<double> sample_kurtosis(std::span<const double> values);
Outcome<double> sample_kurtosis(std::span<const double> values, double mean_of_values);

// Shapiro-Wilk W and its p-value by Royston's approximations (Royston 1992; algorithm AS R94, 1995): for
// 3 to 5000 values, not all equal. shapiro_wilk_of_sorted expects the values as sorted_copy() returns them.
Outcome<ShapiroWilk> shapiro_wilk(std::span<const double> values);
Outcome<ShapiroWilk> shapiro_wilk_of_sorted(std::span<const double> sorted);

// The p-value of a Shapiro-Wilk statistic w from n values by Royston's normalising transformations (the
// exact distribution for n = 3). NaN unless 3 <= n <= 5000 and 0 < w <= 1.
double shapiro_wilk_p_value(double w, std::size_t n);

// The weighted forms (see WeightedValues in measures.h): what the plain forms give on the list with each value
// repeated by its weight. The Shapiro-Wilk test takes the values as sorted_copy gives them and forms the repeated
// list, which has at most 5000 values when the test is available.
std::size_t count(WeightedValues list);
double minimum(WeightedValues list);
double maximum(WeightedValues list);
double sum(WeightedValues list);
Outcome<double> sample_skewness(WeightedValues list, double mean_of_values);
Outcome<double> sample_kurtosis(WeightedValues list, double mean_of_values);
Outcome<ShapiroWilk> shapiro_wilk_of_sorted(WeightedValues sorted);

} // namespace da
