// Fuzzes the value reader and the two value writers. The input bytes are read as a UTF-8 text and as a UTF-16
// text; every 8 bytes are also taken as the bits of a double, so that every kind of double reaches the writers.
//
// Properties: the reader accepts exactly the texts of the value grammar (checked by a small grammar of our own) and
// gives the double that the C library's correctly rounding strtod gives for the same characters; the round-trip
// text of a value reads back as the same double (bit for bit, NaN as NaN), both through the reader and strtod; the
// two-decimal text has its form and lies within half a hundredth of the value.

#include "fuzz_support.h"
#include "values/number_forms.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace da::fuzz;

namespace {

// The value grammar over the ASCII form of a text: the text for strtod (underscores dropped), or nothing.
std::optional<std::string> grammar_value(const std::string& s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::string word = s.substr(i);
    for (char& c : word)
        c = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    if (word == "inf" || word == "infinity" || word == "nan") return s;

    bool mantissa = false;
    if (skip_digits(s, i)) {
        mantissa = true;
        if (i < s.size() && s[i] == '.') {
            ++i;
            skip_digits(s, i);
        }
    } else if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa = skip_digits(s, i);
    }
    if (!mantissa) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!skip_digits(s, i)) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    return without_underscores(s);
}

// strtod over the whole text (no locale is ever set here, so the point is "."); nothing if it stops early.
std::optional<double> c_library_value(const std::string& s)
{
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

bool is_fixed2_form(const QString& t)
{
    if (t == u"nan" || t == u"inf" || t == u"-inf") return true;
    const std::string s = t.toStdString();
    std::size_t i = s.starts_with('-') ? 1 : 0;
    const std::size_t integer_start = i;
    while (i < s.size() && is_digit(s[i]))
        ++i;
    return i > integer_start && s.size() == i + 3 && s[i] == '.' && is_digit(s[i + 1]) && is_digit(s[i + 2]);
}

void check_writers(double v)
{
    const QString round_trip = da::format_round_trip(v);
    const std::string ascii = round_trip.toStdString();
    FUZZ_CHECK(QString::fromLatin1(ascii) == round_trip && !ascii.empty(), describe(v) + " -> " + describe(round_trip));
    const std::optional<double> reread = da::parse_value(round_trip);
    FUZZ_CHECK(reread && same_double(*reread, v), describe(v) + " -> " + ascii);
    const std::optional<double> c_value = c_library_value(ascii);
    FUZZ_CHECK(c_value && same_double(*c_value, v), describe(v) + " -> " + ascii);

    const QString fixed = da::format_fixed2(v);
    FUZZ_CHECK(is_fixed2_form(fixed), describe(v) + " -> " + describe(fixed));
    if (!std::isnan(v)) FUZZ_CHECK(fixed.startsWith(u'-') == std::signbit(v), describe(v) + " -> " + describe(fixed));
    if (std::isfinite(v)) {
        // The text is within 0.005 of the value; long double leaves room for the conversion's own rounding.
        const long double written = std::strtold(fixed.toStdString().c_str(), nullptr);
        const long double error = std::fabs(written - (long double)v);
        FUZZ_CHECK(error <= 0.005L + std::fabs((long double)v) * 0x1p-60L, describe(v) + " -> " + fixed.toStdString());
    }
}

void check_text(const QString& text)
{
    const std::optional<double> read = da::parse_value(text);
    const std::optional<std::string> ascii = ascii_form(text);
    const std::optional<std::string> grammar = ascii ? grammar_value(*ascii) : std::nullopt;
    FUZZ_CHECK(read.has_value() == grammar.has_value(),
               describe(text) + (read ? " reads as " + describe(*read) : std::string(" does not read")));
    if (!read) return;
    const std::optional<double> expected = c_library_value(*grammar);
    FUZZ_CHECK(expected && same_double(*read, *expected),
               describe(text) + " reads as " + describe(*read) + ", strtod(" + *grammar + ") differs");
    check_writers(*read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_text(from_utf8(data, size));
    check_text(from_utf16(data, size));
    for (std::size_t i = 0; i + 8 <= size && i < 64; i += 8) {
        double v;
        std::memcpy(&v, data + i, sizeof v);
        check_writers(v);
    }
    return 0;
}
