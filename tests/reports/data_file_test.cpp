/*
 * Checks the JSON data file that format_data_file makes, byte for byte, and that a file written
 * atomically and read back with load_data_file_items gives each value as text. Expected bytes use
 * the platform's line ending through NL. NaN, the infinities and negative zero are written as NaN,
 * Infinity, -Infinity and -0.0, and they load back as nan, inf, -inf and -0.0.
 */
#include "import/data_file_read.h"
#include "reports/data_file.h"
#include "values/atomic_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Readable failure output: the text and its code points.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << "\" [";
    // Each code point is printed in hex, so invisible direction marks show up in a failure, for
    // example U+2066.
    for (const char32_t c : text.toUcs4())
        *os << " U+" << QString::number(uint(c), 16).toUpper().toStdString();
    *os << " ]";
}

namespace {

using Items = std::vector<QString>;

#ifdef Q_OS_WIN
// The expected bytes follow the platform, so on Windows each line of a non-empty list ends in
// \r\n.
#define NL "\r\n"
#else
#define NL "\n"
#endif

TEST(DataFileFormat, ExactBytes)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::vector<double> values;
        QByteArray expected;
    };
    // An empty list is [] with no line break. Whole numbers keep a trailing .0, and small numbers
    // take an exponent (2.5e-05). 1e16 already takes one, while 9999999999999998.0 in the round
    // trip does not. 0.1 + 0.2 is written with all 17 digits it needs.
    const Case cases[] = {
        {{}, "[]"},
        {{1, 2.5, 2.5e-05}, "[" NL "    1.0," NL "    2.5," NL "    2.5e-05" NL "]"},
        {{1e16}, "[" NL "    1e+16" NL "]"},
        {{std::nan(""), inf, -inf, -0.0, 0.1 + 0.2},
         "[" NL "    NaN," NL "    Infinity," NL "    -Infinity," NL "    -0.0," NL "    0.30000000000000004" NL "]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(da::format_data_file(c.values), c.expected);
}

TEST(DataFileFormat, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.json");
    const std::vector<double> values = {1,
                                        -2.5,
                                        0.1 + 0.2,
                                        1e16,
                                        9999999999999998.0,
                                        std::numeric_limits<double>::denorm_min(),
                                        std::numeric_limits<double>::max(),
                                        -0.0,
                                        std::nan(""),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity()};
    da::write_file_atomically(path, da::format_data_file(values));
    EXPECT_EQ(da::read_whole_file(path), da::format_data_file(values));
    // Items are texts rather than doubles, so denorm_min and max read back as their shortest exact
    // spellings.
    const Items expected = {"1.0",
                            "-2.5",
                            "0.30000000000000004",
                            "1e+16",
                            "9999999999999998.0",
                            "5e-324",
                            "1.7976931348623157e+308",
                            "-0.0",
                            "nan",
                            "inf",
                            "-inf"};
    EXPECT_EQ(da::load_data_file_items(path), expected);
    // A missing file throws FileError instead of giving an empty list.
    EXPECT_THROW(da::load_data_file_items(dir.filePath("absent.json")), da::FileError);
}

} // namespace
