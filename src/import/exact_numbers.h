#pragma once

// Numbers read exactly as the file writes them: which texts liborcus reads exactly, and stand-ins for the ones it
// would not.

#include <QByteArray>
#include <QStringView>

#include <cmath>
#include <cstddef>
#include <limits>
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

// Numbers liborcus would not read exactly. In an OpenDocument file they reach it as stand-ins: integers from 2^52
// on, which it reads exactly and which no value the file holds can be, since every such value has sixteen digits
// or more and is itself given as a stand-in. In an Office Open XML workbook they reach it as shared strings of their
// own, added after the file's own, whose index says which number the cell holds: no stand-in at all.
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
        if (values_.empty() || read < base || read >= 2 * base) return read;
        const auto index = static_cast<std::size_t>(read - base);
        return index < values_.size() ? values_[index] : read;
    }

    // The shared string at `index`, added to the workbook, stands for `number`, or for itself when nothing.
    // Strings are added in the order of their indexes.
    void add_string(std::size_t index, std::optional<double> number)
    {
        if (strings_.empty()) first_string_ = index;
        strings_.push_back(number ? *number : std::numeric_limits<double>::quiet_NaN());
    }
    // The number the shared string at `index` stands for; nothing for every other string.
    std::optional<double> number_string(std::size_t index) const
    {
        if (index < first_string_ || index - first_string_ >= strings_.size()) return std::nullopt;
        const double number = strings_[index - first_string_];
        return std::isnan(number) ? std::nullopt : std::optional(number);
    }

private:
    std::vector<double> values_;
    std::size_t first_string_ = 0;
    std::vector<double> strings_;
};

} // namespace da
