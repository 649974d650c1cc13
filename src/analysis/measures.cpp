#include "analysis/measures.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace da {

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Holds the exact sum of any number of finite doubles as a fixed-point integer in units of 2^-1074 (the
// smallest subnormal), so that nothing is lost whatever the magnitudes. Limbs carry 32 bits each and
// are kept in 64-bit signed integers, which leaves room for 2^30 additions before carries must move up.
class ExactSum
{
public:
    void add(double x)
    {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        const bool negative = (bits >> 63) != 0;
        if (!negative) only_negative_zeros_ = false;
        const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
        std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
        if (biased_exponent == 0 && mantissa == 0) return;
        only_negative_zeros_ = false;
        int offset = 0; // bit position of the mantissa's lowest bit, counted from 2^-1074
        if (biased_exponent != 0) {
            mantissa |= std::uint64_t{1} << 52;
            offset = biased_exponent - 1;
        }
        add_at(mantissa, negative, offset);
    }

    // Adds w x exactly, for a finite x and a whole number w from 1 to 2^53: the 53-bit mantissa and w are cut into
    // halves of 27 bits, whose four products each fit in 64 bits.
    void add_product(double x, double w)
    {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        const bool negative = (bits >> 63) != 0;
        if (!negative) only_negative_zeros_ = false;
        const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
        std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
        if (biased_exponent == 0 && mantissa == 0) return;
        only_negative_zeros_ = false;
        int offset = 0;
        if (biased_exponent != 0) {
            mantissa |= std::uint64_t{1} << 52;
            offset = biased_exponent - 1;
        }
        constexpr std::uint64_t half_mask = (std::uint64_t{1} << 27) - 1;
        const auto weight = static_cast<std::uint64_t>(w);
        const std::uint64_t m_low = mantissa & half_mask;
        const std::uint64_t m_high = mantissa >> 27;
        const std::uint64_t w_low = weight & half_mask;
        const std::uint64_t w_high = weight >> 27;
        add_at(m_low * w_low, negative, offset);
        add_at(m_low * w_high, negative, offset + 27);
        add_at(m_high * w_low, negative, offset + 27);
        add_at(m_high * w_high, negative, offset + 54);
    }

    // The exact sum times 2^scale divided by divisor (a positive whole number up to 2^53), rounded once
    // to the nearest double, ties to even, subnormal results included.
    double quotient(double divisor, long scale = 0) const
    {
        Limbs magnitude = limbs_;
        propagate_carries(magnitude);
        const bool negative = magnitude.back() < 0;
        if (negative) {
            for (auto& limb : magnitude)
                limb = -limb;
            propagate_carries(magnitude);
        }
        std::array<std::uint32_t, limb_count> words{};
        for (std::size_t i = 0; i < limb_count; ++i)
            words[i] = static_cast<std::uint32_t>(magnitude[i]);

        mpz_t sum;
        mpz_init(sum);
        mpz_import(sum, limb_count, -1, sizeof(std::uint32_t), 0, 0, words.data());
        double result = 0.0;
        if (mpz_sgn(sum) == 0)
            result = only_negative_zeros_ ? -0.0 : 0.0;
        else
            result = rounded_quotient(sum, divisor, scale - 1074);
        mpz_clear(sum);
        return negative ? -result : result;
    }

private:
    // Adds the 64-bit magnitude times 2^(offset - 1074).
    void add_at(std::uint64_t mantissa, bool negative, int offset)
    {
        if (mantissa == 0) return;
        const std::size_t index = static_cast<std::size_t>(offset / limb_bits);
        const int shift = offset % limb_bits;
        const auto part0 = static_cast<std::int64_t>((mantissa << shift) & limb_mask);
        const auto part1 = static_cast<std::int64_t>((mantissa >> (limb_bits - shift)) & limb_mask);
        const auto part2 = shift == 0 ? std::int64_t{0} : static_cast<std::int64_t>(mantissa >> (64 - shift));
        if (negative) {
            limbs_[index] -= part0;
            limbs_[index + 1] -= part1;
            limbs_[index + 2] -= part2;
        } else {
            limbs_[index] += part0;
            limbs_[index + 1] += part1;
            limbs_[index + 2] += part2;
        }
        if (++pending_ == max_pending) {
            propagate_carries(limbs_);
            pending_ = 0;
        }
    }

    static constexpr int limb_bits = 32;
    static constexpr std::uint64_t limb_mask = 0xffffffffu;
    // 2046 exponent positions + 53 mantissa bits + 53 bits of a weight's products or the count of terms, and more.
    static constexpr std::size_t limb_count = 70;
    static constexpr std::size_t max_pending = std::size_t{1} << 30;
    using Limbs = std::array<std::int64_t, limb_count>;

    // Leaves every limb but the last in [0, 2^32); the last carries the sign.
    static void propagate_carries(Limbs& limbs)
    {
        std::int64_t carry = 0;
        for (std::size_t i = 0; i + 1 < limb_count; ++i) {
            const std::int64_t v = limbs[i] + carry;
            carry = v >> limb_bits; // arithmetic shift: floor division by 2^32
            limbs[i] = v - carry * (std::int64_t{1} << limb_bits);
        }
        limbs.back() += carry;
    }

    // Rounds positive_sum * 2^exponent / divisor to a double. MPFR gives the correctly rounded 53-bit
    // quotient; where that lands below the normal range the quotient is rounded again at the subnormal
    // spacing 2^-1074 with whole-number division, so that it is rounded only once.
    static double rounded_quotient(const mpz_t positive_sum, double divisor, long exponent)
    {
        mpfr_t numerator, denominator, q;
        const auto sum_bits = static_cast<mpfr_prec_t>(mpz_sizeinbase(positive_sum, 2));
        mpfr_init2(numerator, std::max<mpfr_prec_t>(sum_bits, MPFR_PREC_MIN));
        mpfr_init2(denominator, 64);
        mpfr_init2(q, 53);
        mpfr_set_z(numerator, positive_sum, MPFR_RNDN); // exact: the precision holds every bit
        mpfr_mul_2si(numerator, numerator, exponent, MPFR_RNDN);
        mpfr_set_d(denominator, divisor, MPFR_RNDN);
        mpfr_div(q, numerator, denominator, MPFR_RNDN);
        const bool subnormal = mpfr_get_exp(q) < std::numeric_limits<double>::min_exponent;
        double result = subnormal ? 0.0 : mpfr_get_d(q, MPFR_RNDN);
        mpfr_clears(numerator, denominator, q, static_cast<mpfr_ptr>(nullptr));
        if (subnormal) result = subnormal_quotient(positive_sum, divisor, exponent + 1074);
        return result;
    }

    // positive_sum * 2^shift / divisor rounded to a whole number of units 2^-1074 (ties to even).
    static double subnormal_quotient(const mpz_t positive_sum, double divisor, long shift)
    {
        mpz_t n, d, q, r;
        mpz_inits(n, d, q, r, static_cast<mpz_ptr>(nullptr));
        mpz_set(n, positive_sum);
        mpz_set_d(d, divisor);
        if (shift >= 0)
            mpz_mul_2exp(n, n, static_cast<mp_bitcnt_t>(shift));
        else
            mpz_mul_2exp(d, d, static_cast<mp_bitcnt_t>(-shift));
        mpz_fdiv_qr(q, r, n, d);
        mpz_mul_2exp(r, r, 1);
        const int half = mpz_cmp(r, d);
        if (half > 0 || (half == 0 && mpz_odd_p(q))) mpz_add_ui(q, q, 1);
        const double units = mpz_get_d(q); // at most 2^52: exact
        mpz_clears(n, d, q, r, static_cast<mpz_ptr>(nullptr));
        return std::ldexp(units, -1074);
    }

    Limbs limbs_{};
    std::size_t pending_ = 0;
    bool only_negative_zeros_ = true; // IEEE: a sum of negative zeros is -0, any other zero sum is +0
};

// Multiplication by 2^exponent as one or two exact power-of-two factors (one double cannot hold
// 2^exponent for every exponent that scaling the whole double range needs).
struct PowerOfTwo
{
    explicit PowerOfTwo(int exponent)
    {
        const int first = std::clamp(exponent, -1022, 1023);
        f1 = std::ldexp(1.0, first);
        f2 = std::ldexp(1.0, exponent - first);
    }
    double apply(double x) const { return x * f1 * f2; }
    double f1 = 1.0;
    double f2 = 1.0;
};

// The exponent e with 2^(e-1) <= max |x| < 2^e (0 when every value is zero). Scaling by 2^-e keeps
// every value and every deviation from the mean within (-2, 2), so powers of them cannot overflow.
int magnitude_exponent(std::span<const double> values)
{
    double largest = 0.0;
    for (double x : values)
        largest = std::max(largest, std::abs(x));
    return largest == 0.0 ? 0 : std::ilogb(largest) + 1;
}

// Deviations from the mean, scaled by 2^-e; the caller has checked that the mean is finite.
template <typename Visit>
void for_each_scaled_deviation(std::span<const double> values, double mean_of_values, Visit visit)
{
    const PowerOfTwo scale(-magnitude_exponent(values));
    const double m = scale.apply(mean_of_values);
    for (double x : values)
        visit(scale.apply(x) - m);
}

// Linear interpolation a + g (b - a) between neighbouring sorted values, 0 <= g < 1, written so that
// infinite neighbours give the limit rather than inf - inf.
double interpolate(double a, double b, double g)
{
    if (g == 0.0 || a == b) return a;
    if (std::isinf(a) || std::isinf(b)) return std::isinf(a) && std::isinf(b) ? nan_value : (std::isinf(a) ? a : b);
    const double difference = b - a;
    if (std::isfinite(difference)) return a + g * difference;
    // The neighbours span more than the largest double: the same formula on halves, which are exact here.
    return 2.0 * (a / 2.0 + g * (b / 2.0 - a / 2.0));
}

bool contains_nan_at_end(std::span<const double> sorted)
{
    return !sorted.empty() && std::isnan(sorted.back());
}

// Long lists are sorted by their bits: a least-significant-digit radix sort over keys that order like the
// doubles (sign bit flipped for positive values, all bits flipped for negative ones) takes a fraction of
// the time of a comparison sort. NaNs must be removed beforehand.
constexpr std::size_t radix_sort_threshold = 4096;

constexpr std::uint64_t sign_bit = std::uint64_t{1} << 63;

std::uint64_t order_key(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return (bits & sign_bit) ? ~bits : (bits | sign_bit);
}

double of_order_key(std::uint64_t key)
{
    return std::bit_cast<double>((key & sign_bit) ? (key & ~sign_bit) : ~key);
}

// Sorts the keys ascending, stably; `payload`, when given, holds one number per key and moves with it.
void radix_sort_keys(std::vector<std::uint64_t>& keys, std::vector<double>* payload)
{
    constexpr int digit_bits = 11;
    constexpr int digit_count = (64 + digit_bits - 1) / digit_bits;
    constexpr std::size_t bucket_count = std::size_t{1} << digit_bits;
    const std::size_t n = keys.size();

    std::vector<std::array<std::size_t, bucket_count>> counts(digit_count);
    for (auto& c : counts)
        c.fill(0);
    for (const std::uint64_t key : keys) {
        for (int d = 0; d < digit_count; ++d)
            ++counts[d][(key >> (d * digit_bits)) & (bucket_count - 1)];
    }
    std::vector<std::uint64_t> buffer(n);
    std::vector<double> payload_buffer(payload ? n : 0);
    for (int d = 0; d < digit_count; ++d) {
        auto& c = counts[d];
        const int shift = d * digit_bits;
        if (c[(keys[0] >> shift) & (bucket_count - 1)] == n) continue; // every key has the same digit here
        std::size_t position = 0;
        for (auto& count : c) {
            const std::size_t here = count;
            count = position;
            position += here;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t to = c[(keys[i] >> shift) & (bucket_count - 1)]++;
            buffer[to] = keys[i];
            if (payload) payload_buffer[to] = (*payload)[i];
        }
        keys.swap(buffer);
        if (payload) payload->swap(payload_buffer);
    }
}

void radix_sort(std::vector<double>& values)
{
    std::vector<std::uint64_t> keys(values.size());
    std::transform(values.begin(), values.end(), keys.begin(), order_key);
    radix_sort_keys(keys, nullptr);
    std::transform(keys.begin(), keys.end(), values.begin(), of_order_key);
}

} // namespace

std::vector<double> sorted_copy(std::span<const double> values)
{
    std::vector<double> sorted;
    sorted.reserve(values.size());
    std::size_t nan_count = 0;
    for (double x : values) {
        if (std::isnan(x))
            ++nan_count;
        else
            sorted.push_back(x);
    }
    if (sorted.size() < radix_sort_threshold)
        std::sort(sorted.begin(), sorted.end());
    else
        radix_sort(sorted);
    sorted.insert(sorted.end(), nan_count, nan_value);
    return sorted;
}

namespace {

// The exact sum of the values divided by divisor and rounded once; non-finite values decide the result as
// IEEE addition would, since the exact sum cannot hold them.
double exact_quotient(std::span<const double> values, double divisor)
{
    ExactSum sum;
    bool has_nan = false;
    bool has_positive_infinity = false;
    bool has_negative_infinity = false;
    for (double x : values) {
        if (std::isfinite(x))
            sum.add(x);
        else if (std::isnan(x))
            has_nan = true;
        else if (x > 0)
            has_positive_infinity = true;
        else
            has_negative_infinity = true;
    }
    if (has_nan || (has_positive_infinity && has_negative_infinity)) return nan_value;
    if (has_positive_infinity) return infinity;
    if (has_negative_infinity) return -infinity;
    return sum.quotient(divisor);
}

} // namespace

double exact_sum(std::span<const double> values)
{
    if (values.empty()) return 0.0;
    return exact_quotient(values, 1.0);
}

double mean(std::span<const double> values)
{
    if (values.empty()) return nan_value;
    return exact_quotient(values, static_cast<double>(values.size()));
}

std::optional<double> sample_variance(std::span<const double> values)
{
    return sample_variance(values, mean(values));
}

std::optional<double> sample_variance(std::span<const double> values, double mean_of_values)
{
    const std::size_t n = values.size();
    if (n < 2) return std::nullopt;
    if (!std::isfinite(mean_of_values)) return nan_value;
    // Each scaled deviation is split exactly into a double and its rounding error, its square into a
    // double and the exact product error (Dekker). The squares go into an exact sum; the corrections, each
    // below 2^-51 of its square, add up in a double whose own rounding stays about n * 2^-104 of the
    // total. Only the square of the rounding error (relative size 2^-106) is left out.
    const int exponent = magnitude_exponent(values);
    const PowerOfTwo scale(-exponent);
    const double m = scale.apply(mean_of_values);
    ExactSum squares;
    double corrections = 0.0;
    for (double x : values) {
        const double a = scale.apply(x);
        const double b = -m;
        const double d = a + b; // Knuth's two-sum: d + d_error == a + b exactly
        const double b_part = d - a;
        const double d_error = (a - (d - b_part)) + (b - b_part);
        constexpr double splitter = 134217729.0; // 2^27 + 1
        const double c = splitter * d;
        const double high = c - (c - d);
        const double low = d - high;
        const double square = d * d;
        const double square_error = ((high * high - square) + 2.0 * high * low) + low * low;
        squares.add(square);
        corrections += square_error + 2.0 * d * d_error;
    }
    squares.add(corrections);
    return squares.quotient(static_cast<double>(n - 1), 2L * exponent);
}

std::optional<double> sample_standard_deviation(std::span<const double> values)
{
    return sample_standard_deviation(values, mean(values));
}

std::optional<double> sample_standard_deviation(std::span<const double> values, double mean_of_values)
{
    const auto variance = sample_variance(values, mean_of_values);
    if (!variance) return std::nullopt;
    return std::sqrt(*variance);
}

double median(std::span<const double> values)
{
    // The middle values are selected rather than the whole list sorted: the same values as in sorted_copy's
    // order, NaN for a list that holds one, and of 0 and -0 the same one (the bits order them as the sort does).
    const std::size_t n = values.size();
    if (n == 0 || std::any_of(values.begin(), values.end(), [](double x) { return std::isnan(x); })) return nan_value;
    std::vector<double> copy(values.begin(), values.end());
    const auto as_sorted = [](double a, double b) { return a < b || (a == b && std::signbit(a) && !std::signbit(b)); };
    const auto middle = copy.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(copy.begin(), middle, copy.end(), as_sorted);
    if (n % 2 == 1) return *middle;
    return std::midpoint(*std::max_element(copy.begin(), middle, as_sorted), *middle);
}

double median_of_sorted(std::span<const double> sorted)
{
    const std::size_t n = sorted.size();
    if (n == 0 || contains_nan_at_end(sorted)) return nan_value;
    if (n % 2 == 1) return sorted[(n - 1) / 2];
    return std::midpoint(sorted[n / 2 - 1], sorted[n / 2]);
}

std::optional<double> mode(std::span<const double> values)
{
    return mode(values, sorted_copy(values));
}

std::optional<double> mode(std::span<const double> values, std::span<const double> sorted)
{
    // Equal values stand together in sorted order (NaNs, equal to nothing, at the end): find the longest
    // runs, then the list position decides among them.
    const auto ordered_end = std::find_if(sorted.begin(), sorted.end(), [](double x) { return std::isnan(x); });
    const std::span<const double> ordered(sorted.begin(), ordered_end);
    std::size_t best = 1;
    for (std::size_t i = 0; i < ordered.size();) {
        std::size_t j = i + 1;
        while (j < ordered.size() && ordered[j] == ordered[i])
            ++j;
        best = std::max(best, j - i);
        i = j;
    }
    if (best < 2) return std::nullopt;
    std::vector<double> candidates;
    for (std::size_t i = 0; i < ordered.size();) {
        std::size_t j = i + 1;
        while (j < ordered.size() && ordered[j] == ordered[i])
            ++j;
        if (j - i == best) candidates.push_back(ordered[i]);
        i = j;
    }
    for (double x : values) {
        if (!std::isnan(x) && std::binary_search(candidates.begin(), candidates.end(), x))
            return x; // the value as met first, so a -0 met before 0 is shown as -0
    }
    return std::nullopt; // not reached: every candidate occurs in the list
}

double skewness(std::span<const double> values)
{
    return skewness(values, mean(values));
}

double skewness(std::span<const double> values, double mean_of_values)
{
    if (values.empty() || !std::isfinite(mean_of_values)) return nan_value;
    // The ratio does not change when every deviation is scaled by the same power of two.
    double m2 = 0.0;
    double m3 = 0.0;
    for_each_scaled_deviation(values, mean_of_values, [&](double d) {
        const double d2 = d * d;
        m2 += d2;
        m3 += d2 * d;
    });
    const auto n = static_cast<double>(values.size());
    m2 /= n;
    m3 /= n;
    return m3 / (m2 * std::sqrt(m2));
}

double excess_kurtosis(std::span<const double> values)
{
    return excess_kurtosis(values, mean(values));
}

double excess_kurtosis(std::span<const double> values, double mean_of_values)
{
    if (values.empty() || !std::isfinite(mean_of_values)) return nan_value;
    double m2 = 0.0;
    double m4 = 0.0;
    for_each_scaled_deviation(values, mean_of_values, [&](double d) {
        const double d2 = d * d;
        m2 += d2;
        m4 += d2 * d2;
    });
    const auto n = static_cast<double>(values.size());
    m2 /= n;
    m4 /= n;
    return m4 / (m2 * m2) - 3.0;
}

double range(std::span<const double> values)
{
    if (values.empty()) return nan_value;
    double smallest = values[0];
    double largest = values[0];
    for (double x : values) {
        if (std::isnan(x)) return nan_value;
        smallest = std::min(smallest, x);
        largest = std::max(largest, x);
    }
    return largest - smallest;
}

double range_of_sorted(std::span<const double> sorted)
{
    if (sorted.empty() || contains_nan_at_end(sorted)) return nan_value;
    return sorted.back() - sorted.front();
}

double quantile_linear(std::span<const double> values, double p)
{
    return quantile_linear_of_sorted(sorted_copy(values), p);
}

double quantile_linear_of_sorted(std::span<const double> sorted, double p)
{
    const std::size_t n = sorted.size();
    if (n == 0 || contains_nan_at_end(sorted) || !(p >= 0.0 && p <= 1.0)) return nan_value;
    const double h = static_cast<double>(n - 1) * p;
    const double k = std::floor(h);
    const auto index = static_cast<std::size_t>(k);
    if (index >= n - 1) return sorted[n - 1];
    return interpolate(sorted[index], sorted[index + 1], h - k);
}

double interquartile_range(std::span<const double> values)
{
    return interquartile_range_of_sorted(sorted_copy(values));
}

double interquartile_range_of_sorted(std::span<const double> sorted)
{
    return quantile_linear_of_sorted(sorted, 0.75) - quantile_linear_of_sorted(sorted, 0.25);
}

std::optional<double> coefficient_of_variation(std::span<const double> values)
{
    const double m = mean(values);
    return coefficient_of_variation(m, sample_standard_deviation(values, m));
}

std::optional<double> coefficient_of_variation(double mean_of_values, std::optional<double> standard_deviation)
{
    if (!standard_deviation || mean_of_values == 0.0) return std::nullopt;
    return *standard_deviation / mean_of_values;
}

double pearson_r_against_positions(std::span<const double> values)
{
    return pearson_r_against_positions(values, mean(values));
}

double pearson_r_against_positions(std::span<const double> values, double mean_of_values)
{
    if (values.empty() || !std::isfinite(mean_of_values)) return nan_value;
    const auto n = static_cast<double>(values.size());
    const double mean_position = (n - 1.0) / 2.0;
    double cross = 0.0;
    double squares = 0.0;
    double position = 0.0;
    for_each_scaled_deviation(values, mean_of_values, [&](double d) {
        cross += d * (position - mean_position);
        squares += d * d;
        position += 1.0;
    });
    // Sum of (t - mean t)^2 over t = 0 .. n-1 in closed form.
    const double position_squares = n * (n * n - 1.0) / 12.0;
    const double r = cross / std::sqrt(squares * position_squares);
    return std::isnan(r) ? r : std::clamp(r, -1.0, 1.0); // rounding must not leave [-1, 1]
}

bool is_two_sigma_outlier(double value, double mean_of_values, std::optional<double> standard_deviation)
{
    if (!standard_deviation || *standard_deviation == 0.0) return false;
    const double s = *standard_deviation;
    const double distance = std::abs(value - mean_of_values);
    if (std::isinf(distance) && std::isfinite(value) && std::isfinite(mean_of_values))
        return std::abs(value / 2.0 - mean_of_values / 2.0) > s; // the difference overflowed, its half does not
    return distance > 2.0 * s;
}

OutlierSplit split_outliers_two_sigma(std::span<const double> values)
{
    const double m = mean(values);
    return split_outliers_two_sigma(values, m, sample_standard_deviation(values, m));
}

OutlierSplit split_outliers_two_sigma(std::span<const double> values, double mean_of_values,
                                      std::optional<double> standard_deviation)
{
    OutlierSplit split;
    split.is_outlier.reserve(values.size());
    split.remaining.reserve(values.size());
    for (double x : values) {
        const bool outlier = is_two_sigma_outlier(x, mean_of_values, standard_deviation);
        split.is_outlier.push_back(outlier);
        (outlier ? split.outliers : split.remaining).push_back(x);
    }
    return split;
}

// Frequency weights.

namespace {

// Dekker's exact square of a scaled deviation d with its rounding error d_error: the rounded square and the
// correction 2 d d_error + (square error), as sample_variance adds them.
struct SquareParts
{
    double square;
    double correction;
};

SquareParts square_parts(double a, double m)
{
    const double b = -m;
    const double d = a + b;
    const double b_part = d - a;
    const double d_error = (a - (d - b_part)) + (b - b_part);
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double c = splitter * d;
    const double high = c - (c - d);
    const double low = d - high;
    const double square = d * d;
    const double square_error = ((high * high - square) + 2.0 * high * low) + low * low;
    return {square, square_error + 2.0 * d * d_error};
}

int magnitude_exponent(WeightedValues list)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < list.values.size(); ++i)
        if (list.weights[i] > 0) largest = std::max(largest, std::abs(list.values[i]));
    return largest == 0.0 ? 0 : std::ilogb(largest) + 1;
}

// Calls visit(scaled deviation, weight, running sum of the weights before it) for each value of weight above 0.
template <typename Visit> void for_each_weighted_deviation(WeightedValues list, double mean_of_values, Visit visit)
{
    const PowerOfTwo scale(-magnitude_exponent(list));
    const double m = scale.apply(mean_of_values);
    double before = 0.0;
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        const double w = list.weights[i];
        if (w == 0.0) continue;
        visit(scale.apply(list.values[i]) - m, w, before);
        before += w;
    }
}

// Sum of w x exactly, divided by divisor and rounded once; non-finite values as in exact_quotient.
double exact_quotient(WeightedValues list, double divisor)
{
    ExactSum sum;
    bool has_nan = false;
    bool has_positive_infinity = false;
    bool has_negative_infinity = false;
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        const double x = list.values[i];
        const double w = list.weights[i];
        if (w == 0.0) continue;
        if (std::isfinite(x))
            sum.add_product(x, w);
        else if (std::isnan(x))
            has_nan = true;
        else if (x > 0)
            has_positive_infinity = true;
        else
            has_negative_infinity = true;
    }
    if (has_nan || (has_positive_infinity && has_negative_infinity)) return nan_value;
    if (has_positive_infinity) return infinity;
    if (has_negative_infinity) return -infinity;
    return sum.quotient(divisor);
}

bool weighted_nan_at_end(WeightedValues sorted)
{
    return !sorted.values.empty() && std::isnan(sorted.values.back());
}

// The value at position k (from 0) of the repeated sorted list, and the one after it; `cumulative` holds the running
// sums of the weights (the first value's weight first).
std::pair<double, double> repeated_pair(WeightedValues sorted, const std::vector<double>& cumulative, double k)
{
    const auto at = [&](double position) {
        const auto found = std::upper_bound(cumulative.begin(), cumulative.end(), position);
        const auto index = static_cast<std::size_t>(found - cumulative.begin());
        return sorted.values[std::min(index, sorted.values.size() - 1)];
    };
    return {at(k), at(k + 1)};
}

std::vector<double> running_sums(std::span<const double> weights)
{
    std::vector<double> cumulative(weights.size());
    double total = 0.0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        total += weights[i];
        cumulative[i] = total;
    }
    return cumulative;
}

} // namespace

std::optional<std::size_t> first_invalid_weight(std::span<const double> weights)
{
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const double w = weights[i];
        if (!(w >= 0.0 && w <= max_weight_total && w == std::floor(w))) return i;
    }
    return std::nullopt;
}

double weight_total(std::span<const double> weights)
{
    double total = 0.0;
    for (double w : weights)
        total += w;
    return total;
}

WeightedSorted sorted_copy(WeightedValues list)
{
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(list.values.size());
    std::vector<double> nan_weights;
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        if (list.weights[i] == 0.0) continue;
        if (std::isnan(list.values[i]))
            nan_weights.push_back(list.weights[i]);
        else
            pairs.emplace_back(list.values[i], list.weights[i]);
    }
    WeightedSorted sorted;
    sorted.values.reserve(pairs.size() + nan_weights.size());
    sorted.weights.reserve(pairs.size() + nan_weights.size());
    if (pairs.size() < radix_sort_threshold) {
        // -0 before 0, as in sorted_copy of a plain list.
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (a.first == b.first && std::signbit(a.first) && !std::signbit(b.first));
        });
        for (const auto& [x, w] : pairs) {
            sorted.values.push_back(x);
            sorted.weights.push_back(w);
        }
    } else {
        std::vector<std::uint64_t> keys(pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            keys[i] = order_key(pairs[i].first);
            sorted.weights.push_back(pairs[i].second);
        }
        radix_sort_keys(keys, &sorted.weights);
        for (const std::uint64_t key : keys)
            sorted.values.push_back(of_order_key(key));
    }
    for (double w : nan_weights) {
        sorted.values.push_back(nan_value);
        sorted.weights.push_back(w);
    }
    return sorted;
}

double exact_sum(WeightedValues list)
{
    return exact_quotient(list, 1.0);
}

double mean(WeightedValues list)
{
    const double n = weight_total(list.weights);
    if (n == 0.0) return nan_value;
    return exact_quotient(list, n);
}

std::optional<double> sample_variance(WeightedValues list, double mean_of_values)
{
    const double n = weight_total(list.weights);
    if (n < 2.0) return std::nullopt;
    if (!std::isfinite(mean_of_values)) return nan_value;
    // As for a plain list: each weighted square goes exactly into the sum, the weighted corrections into a double.
    const int exponent = magnitude_exponent(list);
    const PowerOfTwo scale(-exponent);
    const double m = scale.apply(mean_of_values);
    ExactSum squares;
    double corrections = 0.0;
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        const double w = list.weights[i];
        if (w == 0.0) continue;
        const SquareParts parts = square_parts(scale.apply(list.values[i]), m);
        squares.add_product(parts.square, w);
        corrections += w * parts.correction;
    }
    squares.add(corrections);
    return squares.quotient(n - 1.0, 2L * exponent);
}

std::optional<double> sample_standard_deviation(WeightedValues list, double mean_of_values)
{
    const auto variance = sample_variance(list, mean_of_values);
    if (!variance) return std::nullopt;
    return std::sqrt(*variance);
}

std::optional<double> mode(WeightedValues list)
{
    return mode(list, sorted_copy(list).view());
}

std::optional<double> mode(WeightedValues list, WeightedValues sorted)
{
    double best = 0.0;
    std::vector<double> candidates;
    for (std::size_t i = 0; i < sorted.values.size() && !std::isnan(sorted.values[i]);) {
        std::size_t j = i;
        double total = 0.0;
        for (; j < sorted.values.size() && sorted.values[j] == sorted.values[i]; ++j)
            total += sorted.weights[j];
        if (total > best) {
            best = total;
            candidates.clear();
        }
        if (total == best) candidates.push_back(sorted.values[i]);
        i = j;
    }
    if (best < 2.0) return std::nullopt;
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        const double x = list.values[i];
        if (list.weights[i] > 0 && !std::isnan(x) && std::binary_search(candidates.begin(), candidates.end(), x))
            return x;
    }
    return std::nullopt; // not reached
}

double skewness(WeightedValues list, double mean_of_values)
{
    const double n = weight_total(list.weights);
    if (n == 0.0 || !std::isfinite(mean_of_values)) return nan_value;
    double m2 = 0.0;
    double m3 = 0.0;
    for_each_weighted_deviation(list, mean_of_values, [&](double d, double w, double) {
        const double d2 = d * d;
        m2 += w * d2;
        m3 += w * d2 * d;
    });
    m2 /= n;
    m3 /= n;
    return m3 / (m2 * std::sqrt(m2));
}

double excess_kurtosis(WeightedValues list, double mean_of_values)
{
    const double n = weight_total(list.weights);
    if (n == 0.0 || !std::isfinite(mean_of_values)) return nan_value;
    double m2 = 0.0;
    double m4 = 0.0;
    for_each_weighted_deviation(list, mean_of_values, [&](double d, double w, double) {
        const double d2 = d * d;
        m2 += w * d2;
        m4 += w * d2 * d2;
    });
    m2 /= n;
    m4 /= n;
    return m4 / (m2 * m2) - 3.0;
}

double quantile_linear_of_sorted(WeightedValues sorted, double p)
{
    const double n = weight_total(sorted.weights);
    if (n == 0.0 || weighted_nan_at_end(sorted) || !(p >= 0.0 && p <= 1.0)) return nan_value;
    const double h = (n - 1.0) * p;
    const double k = std::floor(h);
    const std::vector<double> cumulative = running_sums(sorted.weights);
    const auto [low, high] = repeated_pair(sorted, cumulative, k);
    if (k >= n - 1.0) return low;
    return interpolate(low, high, h - k);
}

double median_of_sorted(WeightedValues sorted)
{
    const double n = weight_total(sorted.weights);
    if (n == 0.0 || weighted_nan_at_end(sorted)) return nan_value;
    const std::vector<double> cumulative = running_sums(sorted.weights);
    const double middle = std::floor((n - 1.0) / 2.0);
    const auto [low, high] = repeated_pair(sorted, cumulative, middle);
    if (std::fmod(n, 2.0) == 1.0) return low;
    return std::midpoint(low, high);
}

double range_of_sorted(WeightedValues sorted)
{
    if (weight_total(sorted.weights) == 0.0 || weighted_nan_at_end(sorted)) return nan_value;
    return sorted.values.back() - sorted.values.front();
}

double interquartile_range_of_sorted(WeightedValues sorted)
{
    return quantile_linear_of_sorted(sorted, 0.75) - quantile_linear_of_sorted(sorted, 0.25);
}

double pearson_r_against_positions(WeightedValues list, double mean_of_values)
{
    const double n = weight_total(list.weights);
    if (n == 0.0 || !std::isfinite(mean_of_values)) return nan_value;
    const double mean_position = (n - 1.0) / 2.0;
    double cross = 0.0;
    double squares = 0.0;
    // The positions of a value of weight w from running sum P add up, measured from their mean, to
    // w (P + (w - 1) / 2 - mean position).
    for_each_weighted_deviation(list, mean_of_values, [&](double d, double w, double before) {
        cross += d * w * (before + (w - 1.0) / 2.0 - mean_position);
        squares += w * d * d;
    });
    const double position_squares = n * (n * n - 1.0) / 12.0;
    const double r = cross / std::sqrt(squares * position_squares);
    return std::isnan(r) ? r : std::clamp(r, -1.0, 1.0);
}

OutlierSplit split_outliers_two_sigma(WeightedValues list, double mean_of_values,
                                      std::optional<double> standard_deviation)
{
    OutlierSplit split;
    split.is_outlier.reserve(list.values.size());
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        const double x = list.values[i];
        const double w = list.weights[i];
        const bool outlier = w > 0 && is_two_sigma_outlier(x, mean_of_values, standard_deviation);
        split.is_outlier.push_back(outlier);
        if (outlier) {
            split.outliers.push_back(x);
        } else if (w > 0) {
            split.remaining.push_back(x);
            split.remaining_weights.push_back(w);
        }
    }
    return split;
}

} // namespace da
