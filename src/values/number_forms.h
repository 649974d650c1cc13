#pragma once

// The text forms in which numbers are read and written everywhere in the program.
// None of them depends on the locale: the point is always ".", written digits are ASCII.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace da {

// True for the characters the program treats as white space when trimming typed texts.
bool is_white_space(char32_t c);

// The text without the white space at both ends.
QString trim_white_space(QStringView text);

// Reads one typed value. Digits of any script count (Unicode category Nd), single underscores may stand
// between digits, "inf"/"infinity"/"nan" in any case. Out-of-range magnitudes give infinities or zeros.
// Returns nothing when the text does not read.
std::optional<double> parse_value(QStringView text);

// Reads a plain ASCII number, such as "-12.5", "+3" or "1e3" (an optional sign, digits with at most one point, an
// optional exponent, nothing around it), as parse_value reads it; nothing for any other text. Much quicker than
// parse_value for the cells of a large file, which mostly are of that form.
std::optional<double> parse_plain_number(std::string_view text);

// Reads the answer of the count dialog (no answer when the dialog was cancelled). Magnitudes beyond the
// range of int64 saturate to the limit of the same sign, so a huge count is still told apart from text
// that is not a whole number.
std::optional<std::int64_t> parse_count(const std::optional<QString>& answer);

// Exactly two decimals, plain notation, correctly rounded (ties to even); "nan", "inf", "-inf".
QString format_fixed2(double value);
// The same with `decimals` decimals (0 to 17).
QString format_fixed(double value, int decimals);

// The shortest text that reads back as the same double: 1.0, 0.0001, 1e-05, 1e+16, -0.0, nan, inf, -inf.
QString format_round_trip(double value);
// The same text written into `text`, for many numbers in a row without an allocation each.
using RoundTripText = std::array<char, 64>;
std::string_view format_round_trip(double value, RoundTripText& text);

// "[" values in format_round_trip separated by ", " "]"; the empty list gives "[]".
QString format_value_list(std::span<const double> values);

} // namespace da
