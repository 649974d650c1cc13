#include "values/number_forms.h"

#include <QChar>

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace da {

namespace {

constexpr int end_of_text = -1;
constexpr int not_readable = -2;

bool is_ascii_digit(int c)
{
    return c >= '0' && c <= '9';
}

bool is_ascii_letter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The text without white space at both ends, as a view into the same characters.
QStringView trimmed_view(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is_white_space(text[begin].unicode()))
        ++begin;
    while (end > begin && is_white_space(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

// The characters of a typed text as ASCII: digits of every script become ASCII digits, an underscore between
// two digits is dropped. Any other non-ASCII character, and an underscore that cannot stand, read as
// not_readable. Works on the text in place so that long texts need no copy.
class AsciiReader
{
public:
    explicit AsciiReader(QStringView text) : it_(text.utf16()), end_(text.utf16() + text.size()) {}

    int get()
    {
        if (it_ == end_) return end_of_text;
        int c = next_code_point();
        if (c == '_') {
            // The next character must be a digit too; only then is the underscore a mere separator.
            if (!is_ascii_digit(previous_) || it_ == end_) return not_readable;
            c = next_code_point();
            if (!is_ascii_digit(c)) return not_readable;
        }
        previous_ = c;
        return c;
    }

private:
    int next_code_point()
    {
        const char16_t unit = *it_++;
        if (unit < 0x80) return unit;
        char32_t code_point = unit;
        if (QChar::isHighSurrogate(unit) && it_ != end_ && QChar::isLowSurrogate(*it_))
            code_point = QChar::surrogateToUcs4(unit, *it_++);
        // Only category Nd counts: superscripts and circled digits also have a digit value but are no digits.
        if (QChar::category(code_point) != QChar::Number_DecimalDigit) return not_readable;
        const int value = QChar::digitValue(code_point);
        return value >= 0 && value <= 9 ? '0' + value : not_readable;
    }

    const char16_t* it_;
    const char16_t* end_;
    int previous_ = end_of_text;
};

// Reads the rest of the text as one of the words inf, infinity, nan (any case); `c` is its first letter.
std::optional<double> parse_word(AsciiReader& in, int c, bool negative)
{
    std::array<char, 9> word{};
    std::size_t length = 0;
    for (; c != end_of_text; c = in.get()) {
        if (!is_ascii_letter(c) || length == 8) return std::nullopt;
        word[length++] = static_cast<char>(c | 0x20);
    }
    const std::string_view w(word.data(), length);
    if (w == "inf" || w == "infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (w == "nan") return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

// Every midpoint between two adjacent doubles has at most 767 significant digits, so digits beyond these
// can only matter through whether any of them is non-zero.
constexpr int kept_digits = 800;

} // namespace

bool is_white_space(char32_t c)
{
    switch (c) {
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return (c >= 0x0009 && c <= 0x000D) || (c >= 0x001C && c <= 0x001F) || (c >= 0x2000 && c <= 0x200A);
    }
}

QString trim_white_space(QStringView text)
{
    return trimmed_view(text).toString();
}

namespace {

// The commonest texts, plain ASCII numbers such as "-12.5" or "1e3", go straight to the correctly rounding parser
// once their form is checked (parse_plain_number); everything else (other scripts' digits, underscores, words, long
// texts) takes the general way. Nothing when the text is not of that plain form.
std::optional<double> parse_plain_ascii(QStringView text)
{
    constexpr qsizetype longest = 64;
    if (text.size() > longest) return std::nullopt;
    char ascii[longest];
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k].unicode() >= 0x80) return std::nullopt;
        ascii[k] = static_cast<char>(text[k].unicode());
    }
    return parse_plain_number(std::string_view(ascii, static_cast<std::size_t>(text.size())));
}

} // namespace

std::optional<double> parse_plain_number(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return k < n ? text[k] : '\0'; };
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < n && at(i) >= '0' && at(i) <= '9')
            ++i;
        return i - start;
    };
    const bool plus = at(0) == '+';
    if (at(0) == '+' || at(0) == '-') ++i;
    std::size_t mantissa_digits = digits();
    if (at(i) == '.') {
        ++i;
        mantissa_digits += digits();
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (at(i) == 'e' || at(i) == 'E') {
        ++i;
        if (at(i) == '+' || at(i) == '-') ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    const char* const begin = text.data() + (plus ? 1 : 0);
    double value = 0;
    const auto result = fast_float::from_chars(begin, text.data() + n, value);
    if (result.ec != std::errc() || result.ptr != text.data() + n) return std::nullopt;
    return value;
}

std::optional<double> parse_value(QStringView text)
{
    if (const auto plain = parse_plain_ascii(trimmed_view(text))) return plain;
    AsciiReader in(trimmed_view(text));
    int c = in.get();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = in.get();
    }
    if (is_ascii_letter(c)) return parse_word(in, c, negative);

    // The significant digits d1 d2 ... (leading zeros dropped) and the position of the point relative to d1:
    // the value is 0.d1d2... times ten to the power point_position.
    char digits[kept_digits];
    int count = 0;
    bool dropped_non_zero = false;
    std::int64_t point_position = 0;
    const auto keep = [&](int d) {
        if (count < kept_digits)
            digits[count++] = static_cast<char>(d);
        else if (d != '0')
            dropped_non_zero = true;
    };

    bool any_digit = false;
    for (; is_ascii_digit(c); c = in.get()) {
        any_digit = true;
        if (count > 0 || c != '0') {
            keep(c);
            ++point_position;
        }
    }
    if (c == '.') {
        c = in.get();
        for (; is_ascii_digit(c); c = in.get()) {
            any_digit = true;
            if (count > 0 || c != '0')
                keep(c);
            else
                --point_position;
        }
    }
    if (!any_digit) return std::nullopt;

    std::int64_t exponent = 0;
    if (c == 'e' || c == 'E') {
        c = in.get();
        bool exponent_negative = false;
        if (c == '+' || c == '-') {
            exponent_negative = c == '-';
            c = in.get();
        }
        if (!is_ascii_digit(c)) return std::nullopt;
        // Far beyond any double's range; saturating keeps the arithmetic below from overflowing.
        constexpr std::int64_t exponent_cap = 1'000'000'000'000'000;
        for (; is_ascii_digit(c); c = in.get()) {
            if (exponent < exponent_cap) exponent = exponent * 10 + (c - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (c != end_of_text) return std::nullopt;

    const double zero = negative ? -0.0 : 0.0;
    const double infinity =
        negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (count == 0) return zero;
    // Scientific exponent: the value is d1.d2... times ten to this power.
    const std::int64_t scientific = point_position - 1 + exponent;
    if (scientific > 400) return infinity;
    if (scientific < -400) return zero;

    // Rewrite as d1.d2...e<scientific> in ASCII for the correctly rounding library conversion; a trailing 1
    // stands for the dropped non-zero digits (it lies strictly between the same two midpoints).
    char canonical[kept_digits + 32];
    char* out = canonical;
    *out++ = digits[0];
    if (count > 1 || dropped_non_zero) {
        *out++ = '.';
        for (int i = 1; i < count; ++i)
            *out++ = digits[i];
        if (dropped_non_zero) *out++ = '1';
    }
    *out++ = 'e';
    out = std::to_chars(out, canonical + sizeof canonical, scientific).ptr;

    double magnitude = 0.0;
    const auto result = std::from_chars(canonical, out, magnitude);
    if (result.ec == std::errc::result_out_of_range) return scientific > 0 ? infinity : zero;
    if (result.ec != std::errc() || result.ptr != out) return std::nullopt;
    return negative ? -magnitude : magnitude;
}

std::optional<std::int64_t> parse_count(const std::optional<QString>& answer)
{
    if (!answer) return std::nullopt;
    AsciiReader in(trimmed_view(*answer));
    int c = in.get();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = in.get();
    }
    if (!is_ascii_digit(c)) return std::nullopt;

    // Accumulate the magnitude up to one past int64's largest, where it saturates either way.
    constexpr std::uint64_t saturation = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    for (; is_ascii_digit(c); c = in.get()) {
        const std::uint64_t d = std::uint64_t(c - '0');
        magnitude = magnitude > (saturation - d) / 10 ? saturation : magnitude * 10 + d;
    }
    if (c != end_of_text) return std::nullopt;
    if (negative) return magnitude >= saturation ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
    return magnitude >= saturation ? std::numeric_limits<std::int64_t>::max() : std::int64_t(magnitude);
}

QString format_fixed(double value, int decimals)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The largest double has 309 integer digits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 17));
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString format_fixed2(double value)
{
    return format_fixed(value, 2);
}

std::string_view format_round_trip(double value, RoundTripText& text)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    // The shortest digits come from the library in scientific form, d[.ddd]e<sign><exponent>.
    char scientific[64];
    const char* const scientific_end =
        std::to_chars(scientific, scientific + sizeof scientific, std::fabs(value), std::chars_format::scientific).ptr;
    char digits[24];
    int count = 0;
    const char* p = scientific;
    for (; p != scientific_end && *p != 'e'; ++p) {
        if (*p != '.') digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), scientific_end, exponent);

    char* out = text.data();
    if (value < 0) *out++ = '-';
    if (exponent >= 0 && exponent < 16) {
        const int integer_digits = exponent + 1;
        for (int i = 0; i < integer_digits; ++i)
            *out++ = i < count ? digits[i] : '0';
        *out++ = '.';
        if (count > integer_digits) {
            for (int i = integer_digits; i < count; ++i)
                *out++ = digits[i];
        } else {
            *out++ = '0';
        }
    } else if (exponent >= -4 && exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = 1; i < -exponent; ++i)
            *out++ = '0';
        for (int i = 0; i < count; ++i)
            *out++ = digits[i];
    } else {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            for (int i = 1; i < count; ++i)
                *out++ = digits[i];
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) *out++ = '0';
        out = std::to_chars(out, text.data() + text.size(), magnitude).ptr;
    }
    return std::string_view(text.data(), static_cast<std::size_t>(out - text.data()));
}

QString format_round_trip(double value)
{
    RoundTripText text;
    const std::string_view chars = format_round_trip(value, text);
    return QString::fromLatin1(chars.data(), static_cast<qsizetype>(chars.size()));
}

QString format_value_list(std::span<const double> values)
{
    QString text;
    text.reserve(2 + qsizetype(values.size()) * 12);
    text += u'[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += u", ";
        text += format_round_trip(values[i]);
    }
    text += u']';
    return text;
}

} // namespace da
