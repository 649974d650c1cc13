#pragma once

// Descriptive statistics of a list of doubles. Every function takes the values as a span, never changes
// them, and returns a value: a double, or an empty optional where the measure is not computable.
//
// Non-finite values go through IEEE arithmetic: a list holding NaN, or both infinities, has a NaN mean;
// a list holding one kind of infinity has that infinity as its mean; measures built on deviations from
// the mean are then NaN. Order statistics (median, quantiles, range) of a list holding NaN are NaN.
//
// Functions named *_of_sorted expect the values sorted ascending as sorted_copy() returns them, so that
// callers computing several measures sort once.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace da {

// Why a measure has no value for a list.
enum class Unavailable {
    not_computable,   // fewer than two values, or a ratio over a zero mean (the sixteen's plain "N/A")
    no_repetition,    // the mode, when no value occurs twice
    too_few_2,        // fewer than two values
    too_few_3,        // fewer than three values
    too_few_4,        // fewer than four values
    all_equal,        // every value is the same
    outside_3_to_5000 // the Shapiro-Wilk approximations hold for 3 to 5000 values only
};

// The values sorted ascending, NaNs (which have no place in the order) moved to the end.
std::vector<double> sorted_copy(std::span<const double> values);

// The sum x_1 + ... + x_n computed exactly and rounded once to the nearest double (ties to even); beyond
// the largest double it is an infinity. Zero for an empty list, -0 when every value is -0.
double exact_sum(std::span<const double> values);

// Arithmetic mean (x_1 + ... + x_n) / n, with the exact sum divided by n and rounded once to the nearest
// double (ties to even, subnormal results included). NaN for an empty list.
double mean(std::span<const double> values);

// Sample variance s^2 = sum (x_i - mean)^2 / (n - 1), from the deviations from the mean, the squares summed
// exactly and the quotient rounded once (accurate to about one unit in the last place). Not computable for
// n < 2. The overload takes the mean as mean() returns it.
std::optional<double> sample_variance(std::span<const double> values);
std::optional<double> sample_variance(std::span<const double> values, double mean_of_values);

// Sample standard deviation s = sqrt(sample variance). Not computable for n < 2.
std::optional<double> sample_standard_deviation(std::span<const double> values);
std::optional<double> sample_standard_deviation(std::span<const double> values, double mean_of_values);

// Median: the middle sorted value for odd n, the midpoint of the two middle ones for even n.
double median(std::span<const double> values);
double median_of_sorted(std::span<const double> sorted);

// Most frequent value. Of equally frequent values, the one whose first occurrence comes first wins.
// Values compare as doubles: 0 and -0 are one value (the first met is returned) and NaN equals nothing.
// Not computable when no value occurs more than once.
std::optional<double> mode(std::span<const double> values);
std::optional<double> mode(std::span<const double> values, std::span<const double> sorted);

// Skewness m3 / m2^(3/2) from the population central moments mk = (1/n) sum (x_i - mean)^k: the biased
// Fisher-Pearson coefficient. NaN when all values are equal (0/0), a single value included.
double skewness(std::span<const double> values);
double skewness(std::span<const double> values, double mean_of_values);

// Excess kurtosis m4 / m2^2 - 3 from the population central moments (Fisher's definition, biased).
// NaN when all values are equal.
double excess_kurtosis(std::span<const double> values);
double excess_kurtosis(std::span<const double> values, double mean_of_values);

// Range: largest value minus smallest value.
double range(std::span<const double> values);
double range_of_sorted(std::span<const double> sorted);

// Quantile by linear interpolation between closest ranks: with h = (n - 1) p, k = floor(h), g = h - k,
// Q(p) = y_k + g (y_(k+1) - y_k), and Q(p) = y_k when g = 0. p must lie in [0, 1]; NaN for an empty list.
// quantile_linear sorts a copy of the values.
double quantile_linear(std::span<const double> values, double p);
double quantile_linear_of_sorted(std::span<const double> sorted, double p);

// Interquartile range Q(0.75) - Q(0.25) with the linear-interpolation quantiles above.
double interquartile_range(std::span<const double> values);
double interquartile_range_of_sorted(std::span<const double> sorted);

// Coefficient of variation s / mean (a plain ratio, negative for a negative mean). Not computable for
// n < 2 or a mean exactly 0.
std::optional<double> coefficient_of_variation(std::span<const double> values);
std::optional<double> coefficient_of_variation(double mean_of_values, std::optional<double> standard_deviation);

// Pearson correlation r of the values against their positions 0, 1, ..., n - 1 in the list. NaN when all
// values are equal, a single value included (0/0).
double pearson_r_against_positions(std::span<const double> values);
double pearson_r_against_positions(std::span<const double> values, double mean_of_values);

// Two-sigma outlier rule: a value is an outlier when |x - mean| > 2 s (strictly), with s the sample
// standard deviation. Without s (n < 2) or with s = 0 there are no outliers.
struct OutlierSplit
{
    std::vector<double> outliers;          // in list order, repeats included
    std::vector<double> remaining;         // every other value, in list order
    std::vector<bool> is_outlier;          // one flag per value of the list
    std::vector<double> remaining_weights; // the weights of `remaining`, in the weighted form only
};
bool is_two_sigma_outlier(double value, double mean_of_values, std::optional<double> standard_deviation);
OutlierSplit split_outliers_two_sigma(std::span<const double> values);
OutlierSplit split_outliers_two_sigma(std::span<const double> values, double mean_of_values,
                                      std::optional<double> standard_deviation);

// Frequency weights. A weighted list stands for the list in which each value is repeated as many times as its
// weight, next to itself (a weight of 0 leaves the value out); n is the sum of the weights. The weighted forms below
// give what the plain forms give on that repeated list, computed without repeating anything. Weights are whole
// numbers from 0 to 2^53 (check with first_invalid_weight), one per value, and add up to at most 2^53.
struct WeightedValues
{
    std::span<const double> values;
    std::span<const double> weights; // one per value
};

// The largest weight, and the largest sum of weights, that a weighted list may have.
inline constexpr double max_weight_total = 9007199254740992.0; // 2^53

// The position of the first weight that is not a whole number from 0 to max_weight_total (negative, fractional,
// NaN or too large), or nothing when every weight is one.
std::optional<std::size_t> first_invalid_weight(std::span<const double> weights);

// The sum of the weights: n of the repeated list. Exact while it stays within max_weight_total.
double weight_total(std::span<const double> weights);

// The values with a weight above 0 sorted ascending with their weights, NaNs (and their weights) at the end. The
// repeated list in order is each value repeated by its weight.
struct WeightedSorted
{
    std::vector<double> values;
    std::vector<double> weights;
    WeightedValues view() const { return {values, weights}; }
};
WeightedSorted sorted_copy(WeightedValues list);

double exact_sum(WeightedValues list); // sum of w x, exact, rounded once
double mean(WeightedValues list);      // sum of w x exactly, divided by n, rounded once; NaN when n = 0
std::optional<double> sample_variance(WeightedValues list, double mean_of_values);
std::optional<double> sample_standard_deviation(WeightedValues list, double mean_of_values);
// The mode by summed weights; of equally heavy values the one whose first row comes first. Not computable when
// no value has a total weight of two or more.
std::optional<double> mode(WeightedValues list);
std::optional<double> mode(WeightedValues list, WeightedValues sorted);
double skewness(WeightedValues list, double mean_of_values);
double excess_kurtosis(WeightedValues list, double mean_of_values);
// The order statistics of a sorted weighted list (as sorted_copy gives it): the k-th value of the repeated list is
// found in the running sums of the weights.
double median_of_sorted(WeightedValues sorted);
double range_of_sorted(WeightedValues sorted);
double quantile_linear_of_sorted(WeightedValues sorted, double p);
double interquartile_range_of_sorted(WeightedValues sorted);
// The repeated list's positions run on: a value of weight w at running sum P (the weights before it) stands at the
// positions P, ..., P + w - 1.
double pearson_r_against_positions(WeightedValues list, double mean_of_values);
// The split at the two-sigma rule, with the weighted mean and standard deviation. `outliers` holds each outlying
// value once per value of the list (not once per repetition), `remaining` and `remaining_weights` the other values
// with their weights, `is_outlier` one flag per value of the list.
OutlierSplit split_outliers_two_sigma(WeightedValues list, double mean_of_values,
                                      std::optional<double> standard_deviation);

} // namespace da
