// Fuzzes the count reader. The input bytes are read as a UTF-8 text and as a UTF-16 text.
//
// Properties: the reader accepts exactly the texts of the count grammar (checked by a small grammar of our own) and
// gives the count that the digits spell, saturated at the int64 limit of the same sign; a count that did not
// saturate reads back the same from its ASCII digits and from its Persian digits; the value reader reads the same
// text as the same number.

#include "fuzz_support.h"
#include "values/number_forms.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace da::fuzz;

namespace {

constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// The count grammar over the ASCII form of a text: the count, saturated, or nothing.
std::optional<std::int64_t> grammar_count(const std::string& s)
{
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits_start = i;
    if (!skip_digits(s, i) || i != s.size()) return std::nullopt;
    unsigned __int128 magnitude = 0;
    for (const char c : without_underscores(s.substr(digits_start))) {
        magnitude = magnitude * 10 + unsigned(c - '0');
        if (magnitude > (unsigned __int128)1 << 64) break; // already beyond both limits
    }
    if (negative) return magnitude >= (unsigned __int128)1 << 63 ? int64_min : -std::int64_t(magnitude);
    return magnitude > (unsigned __int128)int64_max ? int64_max : std::int64_t(magnitude);
}

std::string describe_count(std::optional<std::int64_t> count)
{
    return count ? std::to_string(*count) : std::string("nothing");
}

void check_text(const QString& text)
{
    const std::optional<std::int64_t> count = da::parse_count(text);
    const std::optional<std::string> ascii = ascii_form(text);
    const std::optional<std::int64_t> expected = ascii ? grammar_count(*ascii) : std::nullopt;
    FUZZ_CHECK(count == expected,
               describe(text) + " reads as " + describe_count(count) + ", expected " + describe_count(expected));
    if (!count) return;

    // Every count text is a value text too.
    const std::optional<double> value = da::parse_value(text);
    FUZZ_CHECK(value.has_value(), describe(text));
    if (*count == int64_max || *count == int64_min) return;
    FUZZ_CHECK(*value == double(*count), describe(text) + " reads as value " + describe(*value));

    const QString digits = QString::number(*count);
    FUZZ_CHECK(da::parse_count(digits) == count, describe(digits));
    QString persian = digits;
    for (QChar& c : persian)
        if (c.isDigit()) c = QChar(char16_t(0x06F0 + c.digitValue()));
    FUZZ_CHECK(da::parse_count(persian) == count, describe(persian));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FUZZ_CHECK(!da::parse_count(std::nullopt), std::string("no answer read as a count"));
    check_text(from_utf8(data, size));
    check_text(from_utf16(data, size));
    return 0;
}
