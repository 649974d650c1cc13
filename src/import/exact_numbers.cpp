#include "import/exact_numbers.h"

#include "values/number_forms.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace da {

std::optional<double> finite_value(QStringView text)
{
    const std::optional<double> value = parse_value(text);
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

// A stored number's text read whole as a plain finite number; nothing for other texts (1e999, abc), of which
// liborcus would read some prefix.
std::optional<double> plain_finite_number(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc() && stop == end && std::isfinite(value)) return value;
    return std::nullopt;
}

// liborcus reads a number's text by gathering its digits in a double and dividing by a power of ten: exact for
// at most 15 digits without an exponent, a unit in the last place off for about a fifth of the 17-digit texts
// that LibreOffice, openpyxl and pandas write.
bool liborcus_reads_exactly(std::string_view text)
{
    std::size_t digits = 0;
    bool point = false;
    for (std::size_t i = text.starts_with('-') ? 1 : 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0 && digits <= 15;
}

} // namespace da
