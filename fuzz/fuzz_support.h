#pragma once

// What the fuzz targets share: stopping loudly when a property breaks (libFuzzer then keeps the input as a crash
// artifact), the texts that a byte string stands for, and readable descriptions of texts and doubles.

#include <QString>
#include <QStringView>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace da::fuzz {

[[noreturn]] inline void fail(const char* property, const std::string& detail)
{
    std::fprintf(stderr, "\n*** property failed: %s\n%s\n", property, detail.c_str());
    std::fflush(stderr);
    std::abort();
}

// Checks a property; `detail` is only evaluated when it fails.
#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) ::da::fuzz::fail(#condition, (detail));                                                      \
    } while (false)

// The bytes read as UTF-8; malformed sequences become U+FFFD.
inline QString from_utf8(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The bytes as UTF-16 code units in little-endian order, unpaired surrogates and all; an odd last byte is dropped.
inline QString from_utf16(const std::uint8_t* data, std::size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < size / 2; ++i)
        text[qsizetype(i)] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    return text;
}

// The code points of a text; an unpaired surrogate stands for itself.
inline std::u32string code_points(QStringView text)
{
    std::u32string out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += QChar::surrogateToUcs4(c, text[++i].unicode());
        } else {
            out += char32_t(c);
        }
    }
    return out;
}

// Whether every surrogate in the text is half of a pair.
inline bool is_valid_utf16(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
        } else if (QChar::isSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// "U+0031 U+06F2 ..." followed by the text itself, for failure messages.
inline std::string describe(QStringView text)
{
    std::string out;
    char buffer[16];
    std::size_t shown = 0;
    for (const char32_t c : code_points(text)) {
        if (shown++ == 200) {
            out += "...";
            break;
        }
        std::snprintf(buffer, sizeof buffer, "U+%04X ", unsigned(c));
        out += buffer;
    }
    return out + "\"" + text.toUtf8().toStdString() + "\"";
}

inline std::string describe(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g (bits %016llx)", value,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return buffer;
}

// The same double, bit for bit; every NaN counts as the same.
inline bool same_double(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether `c` is one of the characters that may surround a typed number, listed here on their own rather than
// taken from the reader under test.
inline bool is_blank(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A typed text as ASCII once the blanks at its ends are removed and digits of every script (category Nd) are
// written as ASCII digits; nothing when another character outside ASCII remains.
inline std::optional<std::string> ascii_form(QStringView text)
{
    std::u32string points = code_points(text);
    std::size_t begin = 0, end = points.size();
    while (begin < end && is_blank(points[begin]))
        ++begin;
    while (end > begin && is_blank(points[end - 1]))
        --end;
    std::string out;
    for (std::size_t i = begin; i < end; ++i) {
        const char32_t c = points[i];
        if (c < 0x80) {
            out += char(c);
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            out += char('0' + QChar::digitValue(c));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits at `i` in which single underscores may stand between two digits; false when there is none.
inline bool skip_digits(const std::string& s, std::size_t& i)
{
    if (i >= s.size() || !is_digit(s[i])) return false;
    ++i;
    while (i < s.size()) {
        if (is_digit(s[i])) {
            ++i;
        } else if (s[i] == '_' && i + 1 < s.size() && is_digit(s[i + 1])) {
            i += 2;
        } else {
            break;
        }
    }
    return true;
}

inline std::string without_underscores(std::string s)
{
    std::erase(s, '_');
    return s;
}

} // namespace da::fuzz
