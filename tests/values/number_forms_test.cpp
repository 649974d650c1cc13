/*
 * Tests the number forms. parse_value reads decimal text written in the digits of any script, with
 * underscores, infinities and NaN. parse_plain_number reads the plain ASCII subset from bytes.
 * parse_count reads whole counts that saturate at the int64 limits. The writers under test are
 * format_fixed2, format_round_trip and format_value_list. Expected doubles are compared bit for
 * bit through same_double, so the sign of zero matters. Exact midpoints and values near the ends
 * of the double range are spelled out with exact_decimal. A random sweep checks that every
 * round-trip text reads back as the same double.
 */
#include "values/number_forms.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using da::format_fixed2;
using da::format_round_trip;
using da::format_value_list;
using da::parse_count;
using da::parse_plain_number;
using da::parse_value;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
// 2^-1074 is the least positive double and 2^-1022 the least normal one. The hex mantissa
// 1.fffffffffffff is 2 - 2^-52, so the largest double is (2^53 - 1) * 2^971.
constexpr double smallest_subnormal = 0x1p-1074;
constexpr double smallest_normal = 0x1p-1022;
constexpr double largest_double = 0x1.fffffffffffffp+1023;

// Same double, telling zeros apart by sign; any NaN equals any NaN.
::testing::AssertionResult same_double(double actual, double expected)
{
    // Any NaN matches any NaN whatever its sign or payload, since the parser is not held to a
    // particular NaN.
    if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
    // == alone treats 0.0 and -0.0 as equal, so the sign bit is compared too; -0.0 against 0.0
    // fails here.
    if (actual == expected && std::signbit(actual) == std::signbit(expected)) return ::testing::AssertionSuccess();
    char message[128];
    // %a prints the exact binary value, so a one-ulp difference shows in the message where a short
    // decimal print could hide it.
    std::snprintf(message, sizeof message, "got %a, expected %a", actual, expected);
    return ::testing::AssertionFailure() << message;
}

// Decimal digits of m * 2^twos * 5^fives by schoolbook multiplication, to derive exact values by hand.
std::string exact_decimal(std::uint64_t m, int twos, int fives)
{
    // m = 0 leaves the vector empty and the result is an empty string.
    std::vector<int> digits; // least significant first
    for (; m > 0; m /= 10)
        digits.push_back(int(m % 10));
    // Multiplies the digit vector in place. The carry stays at most 4 (9*5+4 = 49), and the final
    // loop appends it as new high digits. For example, exact_decimal(3, 1, 1) goes 3, 6, 30 and
    // returns "30".
    const auto multiply = [&](int factor) {
        int carry = 0;
        for (int& d : digits) {
            const int product = d * factor + carry;
            d = product % 10;
            carry = product / 10;
        }
        for (; carry > 0; carry /= 10)
            digits.push_back(carry % 10);
    };
    for (int i = 0; i < twos; ++i)
        multiply(2);
    for (int i = 0; i < fives; ++i)
        multiply(5);
    std::string text;
    // Reversed so the text reads most significant digit first.
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        text += char('0' + *it);
    return text;
}

std::optional<double> parse(const std::string& ascii)
{
    // Latin-1 is enough because the texts built here are ASCII only.
    return parse_value(QString::fromLatin1(ascii));
}

// ---- parse_value ----------------------------------------------------------------------------------------------

struct ValueCase
{
    const char16_t* text;
    double expected;
};

TEST(ParseValue, ReadsTheDocumentedTexts)
{
    // Underscores may stand between digits in both the mantissa and the exponent, so 1_0e1_0 is
    // 10e10. Digits of other scripts count by their digit value. Exponents past the range give
    // infinity or zero with the sign kept.
    const ValueCase cases[] = {
        {u"42", 42.0},
        {u"-2.5", -2.5},
        {u"+.5", 0.5},
        {u"5.", 5.0},
        {u"00.5", 0.5},
        {u"1e5", 100000.0},
        {u"1E-3", 0.001},
        {u"1_000.25", 1000.25},
        {u"1_0e1_0", 100000000000.0},
        {u"\u06F1\u06F2\u06F3", 123.0},
        {u"\u06F1\u06F2.\u06F5\u06F0", 12.5},
        {u"\u0661.\u0665", 1.5},
        {u"\uFF11\uFF12", 12.0},
        {u"\u00A07\u3000", 7.0},
        {u"inf", inf},
        {u"INF", inf},
        {u"Infinity", inf},
        {u"+infinity", inf},
        {u"-inf", -inf},
        {u"-Infinity", -inf},
        {u"nan", nan_value},
        {u"NaN", nan_value},
        {u"-nan", nan_value},
        {u"1e999", inf},
        {u"-1e999", -inf},
        {u"1e-999", 0.0},
        {u"-0", -0.0},
    };
    for (const auto& c : cases) {
        const auto value = parse_value(QStringView(c.text));
        ASSERT_TRUE(value.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_TRUE(same_double(*value, c.expected)) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(ParseValue, ReadsFurtherForms)
{
    // 1.7976931348623158e308 lies below the midpoint between the largest double and 2^1024, so it
    // still rounds down; ...159e308 lies above that midpoint and overflows. Likewise
    // 2.4703282292062327e-324 lies just below half the smallest subnormal and gives zero, while
    // ...328 lies just above and gives the subnormal. The three long texts near 1 are 1 + 2^-53,
    // that midpoint plus a trailing 1, and 1 + 3 * 2^-53.
    const ValueCase cases[] = {
        {u"\u06F12\u06F3", 123.0},       // Persian and ASCII digits mixed
        {u"\u06F1\u0662\uFF13", 123.0},  // three scripts mixed
        {u"\u0967\u0968", 12.0},         // Devanagari
        {u"\U0001D7CF\U0001D7D0", 12.0}, // mathematical bold digits, outside the BMP
        {u"1_2.5", 12.5},
        {u"\u06F1_\u06F2", 12.0}, // underscore between non-ASCII digits
        {u"1.5_0e+0_1", 15.0},
        {u"-.5E-1", -0.05},
        {u"0.000", 0.0},
        {u"-0.0e5", -0.0},
        {u"0e99999999999999999999", 0.0},
        {u"InFiNiTy", inf},
        {u"+NAN", nan_value},
        {u"1e99999999999999999999999999", inf},
        {u"-1e-99999999999999999999999999", -0.0},
        {u"12345678901234567890", 12345678901234567890.0},
        {u"0.1", 0.1},
        {u" \t\n42\r\f\v", 42.0},
        // Around the ends of the double range
        {u"1.7976931348623157e308", largest_double},
        {u"1.7976931348623158e308", largest_double},
        {u"1.7976931348623159e308", inf},
        {u"-1.7976931348623159e308", -inf},
        {u"2.2250738585072014e-308", smallest_normal},
        {u"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        {u"2.2250738585072012e-308", smallest_normal},
        {u"1e-310", 0x0.012688b70e62bp-1022},
        {u"4.9406564584124654e-324", smallest_subnormal},
        {u"5e-324", smallest_subnormal},
        {u"1e-323", 2 * smallest_subnormal},
        {u"2.4703282292062328e-324", smallest_subnormal},
        {u"2.4703282292062327e-324", 0.0},
        {u"-2.4703282292062327e-324", -0.0},
        // Midpoints between 1 and its neighbours above go to the even neighbour
        {u"1.00000000000000011102230246251565404236316680908203125", 1.0},
        {u"1.00000000000000011102230246251565404236316680908203126", 1.0 + 0x1p-52},
        {u"1.00000000000000033306690738754696212708950042724609375", 1.0 + 0x1p-51},
    };
    for (const auto& c : cases) {
        const auto value = parse_value(QStringView(c.text));
        // ASSERT stops at the first unread text, because the dereference on the next line needs a
        // value.
        ASSERT_TRUE(value.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_TRUE(same_double(*value, c.expected)) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(ParseValue, DoesNotReadTheDocumentedTexts)
{
    // The comma is not a decimal point, and neither is U+066B. Hex, payload forms such as nan(1),
    // a superscript two, doubled or outer underscores and a leading right-to-left mark are all
    // refused.
    const char16_t* cases[] = {
        u"",       u".",        u"e5", u"1e", u"1e+",  u"--1",  u"+-1",  u"1.2.3",   u"1,5",    u"\u06F1\u066B\u06F5",
        u"1 2",    u"1__0",     u"_1", u"1_", u"1_.5", u"1._5", u"0x10", u"infinit", u"nan(1)", u"1d5",
        u"\u00B2", u"\u200F12",
    };
    for (const char16_t* text : cases)
        EXPECT_FALSE(parse_value(QStringView(text)).has_value()) << QString::fromUtf16(text).toStdString();
}

TEST(ParseValue, DoesNotReadFurtherTexts)
{
    // Separators U+066C and U+060C, zero-width characters, direction marks and the byte-order mark
    // are not trimmed and not digits. A circled digit, a vulgar fraction and a Roman numeral do
    // not read as numbers, even though they have numeric values.
    const char16_t* cases[] = {
        u" ",          u"\u00A0\u3000",
        u"+",          u"-",
        u"+.",         u".e5",
        u"1e_5",       u"1_e5",
        u"1e5_",       u"1e+_5",
        u"-_1",        u"1e5.5",
        u"1e1e1",      u"1.5\u066C",
        u"1\u066C000", u"\u06F1\u060C\u06F5",
        u"12\u200E",   u"\u200B12",
        u"1\u200C2",   u"\uFEFF1",
        u"\u24601",    u"\u00BD",
        u"\u2160",     u"1\u00B2",
        u"infinityy",  u"in f",
        u"-inf-",      u"nan1",
        u"1f",         u"1.5f",
        u"0b1",        u"1e+-5",
        u"- 1",        u"\u0661\u066B\u0665",
    };
    for (const char16_t* text : cases)
        EXPECT_FALSE(parse_value(QStringView(text)).has_value()) << QString::fromUtf16(text).toStdString();

    // A lone surrogate is no digit.
    QString lone = QStringLiteral("12");
    // 0xD835 with no low surrogate after it, and 0xDFCF on its own, are the two halves of the bold
    // digit 1 read above; only the pair is a digit.
    lone.append(QChar(0xD835));
    EXPECT_FALSE(parse_value(lone).has_value());
    EXPECT_FALSE(parse_value(QString(QChar(0xDFCF))).has_value());
}

TEST(ParseValue, PlainNumbersReadFromTheirBytesAsFromTheirText)
{
    // The plain forms read from bytes as parse_value reads them; every other text gives nothing, for the general
    // way to read it.
    const struct
    {
        const char* text;
        bool plain;
    } cases[] = {
        {"42", true},     {"-2.5", true},
        {"+.5", true},    {"5.", true},
        {"00.5", true},   {"1e5", true},
        {"1E-3", true},   {"-0", true},
        {"1e999", true},  {"0.1000000000000000055511151231257827", true},
        {"1_000", false}, {" 7", false},
        {"7 ", false},    {"inf", false},
        {"nan", false},   {"", false},
        {".", false},     {"e5", false},
        {"1e", false},    {"1e+", false},
        {"--1", false},   {"1.2.3", false},
        {"1,5", false},   {"0x10", false},
        {"1d5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Bytes go in directly; blanks, underscores, inf and nan all give nothing here.
        const auto plain = parse_plain_number(c.text);
        ASSERT_EQ(plain.has_value(), c.plain);
        // Compared only where the plain reader accepts, so parse_value is dereferenced only for
        // texts both readers read.
        if (plain) EXPECT_TRUE(same_double(*plain, *parse_value(QString::fromLatin1(c.text))));
    }
}

TEST(ParseValue, ArabicDecimalSeparatorDoesNotReadButThePointDoes)
{
    // U+066B, the Arabic decimal separator, is refused even between Persian digits; the ASCII
    // point between the same digits reads.
    EXPECT_FALSE(parse_value(u"\u06F1\u06F2\u066B\u06F5").has_value());
    const auto value = parse_value(u"\u06F1\u06F2.\u06F5");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(same_double(*value, 12.5));
}

TEST(ParseValue, TrimsExactlyTheWhiteSpaceCharacters)
{
    // The accepted set is tab through carriage return, the information separators 1C to 1F, space,
    // next line, no-break space, the ogham space mark, the spaces 2000 to 200A, the line and
    // paragraph separators, the narrow no-break space, the medium mathematical space and the
    // ideographic space.
    const char16_t white[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,   0x1F,   0x20,
                              0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                              0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char16_t c : white) {
        EXPECT_TRUE(da::is_white_space(c)) << std::hex << int(c);
        const QString text = QString(QChar(c)) + QStringLiteral("7") + QString(QChar(c));
        const auto value = parse_value(text);
        ASSERT_TRUE(value.has_value()) << std::hex << int(c);
        EXPECT_EQ(*value, 7.0);
        // Inside the text it is still a blank that breaks the number.
        EXPECT_FALSE(parse_value(QStringLiteral("7") + QChar(c) + QStringLiteral("7")).has_value()) << int(c);
    }
    // Other controls, the Mongolian vowel separator, zero-width space, the joiners, the direction
    // marks and the byte-order mark are not white space, so a leading one breaks the number.
    const char16_t not_white[] = {0x08, 0x0E, 0x1B, 0x7F, 0x180E, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0xFEFF};
    for (char16_t c : not_white) {
        EXPECT_FALSE(da::is_white_space(c)) << std::hex << int(c);
        EXPECT_FALSE(parse_value(QString(QChar(c)) + QStringLiteral("7")).has_value()) << std::hex << int(c);
    }
    // Only the ends are trimmed, so the inner space stays. A text that is all white space trims to
    // an empty string.
    EXPECT_EQ(da::trim_white_space(u"\u3000\u00A0 a b\u2029\t"), QStringLiteral("a b"));
    EXPECT_EQ(da::trim_white_space(u"\u200Ba\u200F"), QString::fromUtf16(u"\u200Ba\u200F"));
    EXPECT_EQ(da::trim_white_space(u" \u2003 "), QString());
}

TEST(ParseValue, MoreThanSeventeenDigitsGiveTheNearestDouble)
{
    const auto value = parse_value(u"12345678901234567890");
    ASSERT_TRUE(value.has_value());
    // Twenty digits cannot all be held; the nearest double differs by 722. Its round-trip text
    // needs 17 significant digits and an exponent.
    EXPECT_TRUE(same_double(*value, 0x1.56a95319d63e1p+63)); // 12345678901234567168, the nearest double
    EXPECT_EQ(format_round_trip(*value), QStringLiteral("1.2345678901234567e+19"));
}

TEST(ParseValue, ThousandsOfDigitsStillRoundCorrectly)
{
    // 10^5000 * 10^-5000
    EXPECT_TRUE(same_double(*parse("1" + std::string(5000, '0') + "e-5000"), 1.0));
    // Thousands of leading zeros after the point, balanced by a huge exponent.
    EXPECT_TRUE(same_double(*parse("0." + std::string(5000, '0') + "25e5001"), 2.5));
    // Zeros in the integer part do not change the value, however many there are: this reads as
    // -0.5.
    EXPECT_TRUE(same_double(*parse("-000" + std::string(5000, '0') + ".5"), -0.5));
    // A large digit count overflows as the number it spells.
    EXPECT_TRUE(same_double(*parse("9" + std::string(400, '9')), inf));
    // That is 1e-401, far below half the smallest subnormal, so it reads as positive zero.
    EXPECT_TRUE(same_double(*parse("0." + std::string(400, '0') + "1"), 0.0));

    // 1 + 2^-53 is the midpoint between 1 and the next double: exactly it goes to the even 1, any tail
    // beyond thousands of zeros tips it up.
    const std::string midpoint = "1.00000000000000011102230246251565404236316680908203125";
    // Exactly the midpoint, despite 5000 trailing zeros, so it rounds to the even neighbour, 1.
    EXPECT_TRUE(same_double(*parse(midpoint + std::string(5000, '0')), 1.0));
    // A single nonzero digit 5000 places past the midpoint puts the value above it, so the result
    // rounds up to the next double.
    EXPECT_TRUE(same_double(*parse(midpoint + std::string(5000, '0') + "1"), 1.0 + 0x1p-52));
    // The mantissa ends in ...124 before the nines, so no number of nines reaches the midpoint
    // ...125; it rounds down to 1.
    const std::string below = "1.00000000000000011102230246251565404236316680908203124" + std::string(5000, '9');
    EXPECT_TRUE(same_double(*parse(below), 1.0));
}

TEST(ParseValue, LongMidpointsNearTheSubnormalRange)
{
    // m * 2^-1075 is m * 5^1075 * 10^-1075; with m odd these are the midpoints between neighbouring doubles.
    struct Case
    {
        std::uint64_t m;
        double tie;   // the even neighbour chosen at the exact midpoint
        double above; // the neighbour above, chosen when any digit follows
    };
    // m = 1 is half the smallest subnormal, so the tie goes to zero. m = 3 is 1.5 subnormals: both
    // the tie and the value above give 2. 2^53 + 1 sits half a subnormal above 2^-1022, whose
    // mantissa is even. 2^53 + 3 ties up to the even neighbour 2^-1022 + 2^-1073.
    const Case cases[] = {
        {1, 0.0, smallest_subnormal},
        {3, 2 * smallest_subnormal, 2 * smallest_subnormal},
        {(std::uint64_t(1) << 53) + 1, smallest_normal, smallest_normal + smallest_subnormal}, // 768 digits
        {(std::uint64_t(1) << 53) + 3, smallest_normal + 2 * smallest_subnormal,
         smallest_normal + 2 * smallest_subnormal},
    };
    for (const auto& c : cases) {
        // m times 5^1075 in decimal, so "digits e-1075" is m * 5^1075 * 10^-1075 = m * 2^-1075
        // exactly.
        const std::string digits = exact_decimal(c.m, 0, 1075);
        EXPECT_TRUE(same_double(*parse(digits + "e-1075"), c.tie)) << c.m;
        EXPECT_TRUE(same_double(*parse("-" + digits + "e-1075"), -c.tie)) << c.m;
        const std::string tail = std::string(2000, '0') + "1";
        // Appending tail.size() digits and lowering the exponent by as many keeps the midpoint and
        // adds a 1 2001 places further down, so the text lies just above the midpoint.
        EXPECT_TRUE(same_double(*parse(digits + tail + "e-" + std::to_string(1075 + tail.size())), c.above)) << c.m;
    }
}

TEST(ParseValue, DoesNotDependOnTheLocale)
{
    // The current default is saved so it can be restored; EXPECT failures do not return early, so
    // the restore always runs.
    const QLocale saved;
    // With a Persian default locale, reading still takes the point and refuses the comma, and
    // writing still gives ASCII digits and a point.
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    EXPECT_EQ(parse_value(u"1.5"), 1.5);
    EXPECT_FALSE(parse_value(u"1,5").has_value());
    EXPECT_EQ(format_fixed2(1234.5), QStringLiteral("1234.50"));
    EXPECT_EQ(format_round_trip(1234.5), QStringLiteral("1234.5"));
    QLocale::setDefault(saved);
}

// ---- parse_count ----------------------------------------------------------------------------------------------

struct CountCase
{
    const char16_t* text;
    std::int64_t expected;
};

TEST(ParseCount, ReadsTheDocumentedAnswers)
{
    // Text past the int64 range clamps to the nearer limit instead of failing, and "-0" is plain
    // 0.
    const CountCase cases[] = {
        {u"10", 10},
        {u"+7", 7},
        {u"  -3  ", -3},
        {u"007", 7},
        {u"1_000", 1000},
        {u"\u06F1\u06F2", 12},
        {u"\u0661\u0660", 10},
        {u"\u00A015\u3000", 15},
        // further forms
        {u"1_2", 12},
        {u"-0", 0},
        {u"0", 0},
        {u"\u06F1_\u06F2", 12},
        {u"\u06F12", 12},
        {u"\U0001D7CF\U0001D7CE", 10},
        {u"\t42\n", 42},
        {u"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {u"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {u"-9223372036854775807", -9223372036854775807},
        // beyond the range of int64 the count saturates
        {u"9223372036854775808", std::numeric_limits<std::int64_t>::max()},
        {u"18446744073709551616", std::numeric_limits<std::int64_t>::max()},
        {u"-9223372036854775809", std::numeric_limits<std::int64_t>::min()},
        {u"99999999999999999999999999999999", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        const auto count = parse_count(QString::fromUtf16(c.text));
        ASSERT_TRUE(count.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(*count, c.expected) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(ParseCount, DoesNotReadTheseAnswers)
{
    // parse_count takes an optional text, and none gives none.
    EXPECT_FALSE(parse_count(std::nullopt).has_value());
    // Counts are whole numbers, so a point or an exponent is refused. An inner no-break space
    // breaks the count, just as an ASCII space does.
    const char16_t* cases[] = {
        u"",
        u"   ",
        u"12.0",
        u"1e2",
        u"- 5",
        u"5 0",
        u"1__0",
        u"_1",
        u"1_",
        u"0x10",
        u"\u200F5",
        // further
        u"\u3000",
        u"+",
        u"-",
        u"--5",
        u"+-5",
        u"5-",
        u"-_5",
        u"5.",
        u".5",
        u"inf",
        u"nan",
        u"1,000",
        u"\u06F1\u066C\u06F2",
        u"\u00B2",
        u"\u200B5",
        u"5\u200E",
        u"5\u00A00",
        u"\u2460",
    };
    for (const char16_t* text : cases)
        EXPECT_FALSE(parse_count(QString::fromUtf16(text)).has_value()) << QString::fromUtf16(text).toStdString();
}

TEST(ParseCount, ThousandsOfDigits)
{
    // A 1 followed by 10000 zeros, far past int64.
    const QString huge = QStringLiteral("1") + QString(10000, u'0');
    EXPECT_EQ(parse_count(huge), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(parse_count(QStringLiteral("-") + huge), std::numeric_limits<std::int64_t>::min());
    // 10000 leading zeros do not saturate the count; only the value does.
    EXPECT_EQ(parse_count(QString(10000, u'0') + QStringLiteral("5")), 5);
    // A trailing ".0" is refused even after saturation, so the whole text is checked.
    EXPECT_FALSE(parse_count(huge + QStringLiteral(".0")).has_value());
}

// ---- writers --------------------------------------------------------------------------------------------------

struct WriteCase
{
    double value;
    const char* fixed2;
    const char* round_trip;
};

TEST(FormatNumbers, WritesTheDocumentedTexts)
{
    // The exact value of the double nearest to 1e100, a well-known figure.
    const std::string googol =
        "10000000000000000159028911097599180468360808563945281389781327557747838772170381060813469985856815104";
    // The largest double is (2^53 - 1) * 2^971.
    const std::string largest = exact_decimal((std::uint64_t(1) << 53) - 1, 971, 0);
    // 1.797...e308 has 309 integer digits. The length check catches a wrong exact_decimal before
    // the fixed text below depends on it.
    ASSERT_EQ(largest.size(), 309u);
    const std::string googol_fixed = googol + ".00";
    const std::string largest_fixed = largest + ".00";

    // format_fixed2 rounds the exact binary value and breaks exact ties to an even last digit:
    // 0.125 gives 0.12 and 0.375 gives 0.38. 2.675 is stored just below its decimal and gives
    // 2.67. The round-trip text adds ".0" to whole numbers and switches to an exponent of at least
    // two digits below 1e-4 and from 1e16 upward. The sign of -0.001 and -0.0 survives in the
    // fixed text.
    const WriteCase cases[] = {
        {2.5, "2.50", "2.5"},
        {3.0, "3.00", "3.0"},
        {1.0 / 3.0, "0.33", "0.3333333333333333"},
        {0.1 + 0.2, "0.30", "0.30000000000000004"},
        {0.125, "0.12", "0.125"},
        {0.375, "0.38", "0.375"},
        {2.675, "2.67", "2.675"},
        {-0.001, "-0.00", "-0.001"},
        {0.0001, "0.00", "0.0001"},
        {0.00001, "0.00", "1e-05"},
        {9999999999999998.0, "9999999999999998.00", "9999999999999998.0"},
        {1e16, "10000000000000000.00", "1e+16"},
        {1e100, googol_fixed.c_str(), "1e+100"},
        {smallest_subnormal, "0.00", "5e-324"},
        {largest_double, largest_fixed.c_str(), "1.7976931348623157e+308"},
        {0.0, "0.00", "0.0"},
        {-0.0, "-0.00", "-0.0"},
        {nan_value, "nan", "nan"},
        {inf, "inf", "inf"},
        {-inf, "-inf", "-inf"},
    };
    for (const auto& c : cases) {
        // The round-trip text serves as a readable label for the failing case.
        EXPECT_EQ(format_fixed2(c.value).toStdString(), c.fixed2) << c.round_trip;
        EXPECT_EQ(format_round_trip(c.value).toStdString(), c.round_trip) << c.round_trip;
    }
}

TEST(FormatNumbers, WritesFurtherValues)
{
    // 1.005, 0.995 and 9.995 are each stored just below the decimal written, so they round down.
    // 99.999 carries into a new digit. 123456789012345.6 is stored as ...345.59375, hence ".59".
    const WriteCase cases[] = {
        {std::copysign(nan_value, -1.0), "nan", "nan"},
        {-smallest_subnormal, "-0.00", "-5e-324"},
        {-0.004, "-0.00", "-0.004"},
        {-1.5, "-1.50", "-1.5"},
        {0.625, "0.62", "0.625"}, // exact ties go to the even last digit
        {0.875, "0.88", "0.875"},
        {1.125, "1.12", "1.125"},
        {0.005, "0.01", "0.005"}, // the double lies just above 0.005
        {0.015, "0.01", "0.015"}, // and just below 0.015
        {1.005, "1.00", "1.005"},
        {0.995, "0.99", "0.995"},
        {9.995, "9.99", "9.995"},
        {99.999, "100.00", "99.999"},
        {123456.789, "123456.79", "123456.789"},
        {100.0, "100.00", "100.0"},
        {1e15, "1000000000000000.00", "1000000000000000.0"},
        {123456789012345.6, "123456789012345.59", "123456789012345.6"},
        {1.5e15, "1500000000000000.00", "1500000000000000.0"},
        {1.25e16, "12500000000000000.00", "1.25e+16"},
        {12345678901234567890.0, "12345678901234567168.00", "1.2345678901234567e+19"},
        {0.001234, "0.00", "0.001234"},
        {0.0001234, "0.00", "0.0001234"},
        {0.00001234, "0.00", "1.234e-05"},
        {-1e-7, "-0.00", "-1e-07"},
        {1.5e300, nullptr, "1.5e+300"},
        {-2.5e20, "-250000000000000000000.00", "-2.5e+20"},
        {1e-100, "0.00", "1e-100"},
        {smallest_normal, "0.00", "2.2250738585072014e-308"},
    };
    for (const auto& c : cases) {
        // A null fixed2 leaves that value's fixed text unchecked; only the round-trip text is
        // compared.
        if (c.fixed2) {
            EXPECT_EQ(format_fixed2(c.value).toStdString(), c.fixed2) << c.round_trip;
        }
        EXPECT_EQ(format_round_trip(c.value).toStdString(), c.round_trip) << c.round_trip;
    }
}

TEST(FormatNumbers, RoundTripTextsReadBackAsTheSameDouble)
{
    // A fixed seed gives the same 20000 patterns on every run, so a failure can be repeated.
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t pattern = bits(random);
        double value;
        // The 64 random bits are taken as a double, so subnormals, huge exponents and both signs
        // all turn up. NaN patterns are skipped because their text, "nan", does not keep the
        // payload.
        std::memcpy(&value, &pattern, sizeof value);
        if (std::isnan(value)) continue;
        const QString text = format_round_trip(value);
        const auto back = parse_value(text);
        ASSERT_TRUE(back.has_value()) << text.toStdString();
        EXPECT_TRUE(same_double(*back, value)) << text.toStdString();
        // Always a point or an exponent, so the text never looks like a whole-number count.
        EXPECT_TRUE(text.contains(u'.') || text.contains(u'e')) << text.toStdString();
    }
}

TEST(FormatNumbers, ValueLists)
{
    // An empty list gives "[]". Items are written in round-trip form and joined by ", ".
    EXPECT_EQ(format_value_list({}), QStringLiteral("[]"));
    const double one[] = {42.0};
    EXPECT_EQ(format_value_list(one), QStringLiteral("[42.0]"));
    const double documented[] = {1.0, 2.5, 0.00001};
    EXPECT_EQ(format_value_list(documented), QStringLiteral("[1.0, 2.5, 1e-05]"));
    const double special[] = {nan_value, -0.0, 1e16};
    EXPECT_EQ(format_value_list(special), QStringLiteral("[nan, -0.0, 1e+16]"));
    const double infinities[] = {-inf, inf, -2.5};
    EXPECT_EQ(format_value_list(infinities), QStringLiteral("[-inf, inf, -2.5]"));
}

TEST(FormatNumbers, NegativeNanReadsAndIsWrittenAsNan)
{
    // The sign of a NaN is read but not written: both writers give plain "nan".
    const auto value = parse_value(u"-nan");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isnan(*value));
    EXPECT_EQ(format_round_trip(*value), QStringLiteral("nan"));
    EXPECT_EQ(format_fixed2(*value), QStringLiteral("nan"));
}

} // namespace
