#pragma once

// Numbers read exactly as the file writes them: which texts liborcus reads exactly, and stand-ins for the ones it
// would not.

#include <QByteArray>
#include <QStringView>

#include <optional>
#include <string_view>
#include <vector>

namespace da {

// A cell's text as a value: imported files hold measurements, so a text that reads as NaN or an infinity is no
// value (typed entries read it, the file's cell is left out).
std::optional<double> finite_value(QStringView text);

// A stored number's text read whole as a plain finite number; nothing for other texts (1e999, abc), of which
// liborcus would read some prefix.
std::optional<double> plain_finite_number(std::string_view text);

// liborcus reads a number's text by gathering its digits in a double and dividing by a power of ten: exact for
// at most 15 digits without an exponent, a unit in the last place off for about a fifth of the 17-digit texts
// that LibreOffice, openpyxl and pandas write.
bool liborcus_reads_exactly(std::string_view text);

// Numbers liborcus would not read exactly, given to it as stand-ins: integers from 2^52 on, which it reads exactly
// and which no text of 15 digits reaches. A stand-in read back gives the number the file holds.
class ExactNumbers
{
public:
    QByteArray stand_in(double value)
    {
        values_.push_back(value);
        return QByteArray::number(static_cast<qint64>(values_.size() - 1) + (qint64(1) << 52));
    }
    double resolve(double read) const
    {
        constexpr double base = 4503599627370496.0; // 2^52
        if (read < base || read >= 2 * base) return read;
        const auto index = static_cast<std::size_t>(read - base);
        return index < values_.size() ? values_[index] : read;
    }

private:
    std::vector<double> values_;
};

} // namespace da
