// Checks every result text against measures_fixture.txt, which make_measures_fixture.py derives with exact
// rational arithmetic from the same value lists.

#include "analysis/results.h"
#include "qstring_printing.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

// One fixture case: a values line and the result texts read after it; line is the file line of the
// values line, so failures point back into the fixture.
struct FixtureCase
{
    int line = 0;
    std::vector<double> values;
    std::vector<QString> texts; // measures 1 to 16
};

// Parses with std::from_chars, which ignores the locale, and requires the whole text to be
// consumed, so "1.5x" is reported; the failure is non-fatal and reading goes on.
double read_double(const QString& text)
{
    const std::string bytes = text.toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size()) ADD_FAILURE() << "unreadable value " << bytes;
    return value;
}

std::vector<FixtureCase> read_fixture()
{
    QFile file(QStringLiteral(DA_TEST_DATA_DIR "/measures_fixture.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot open " << file.fileName().toStdString();
        return {};
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    std::vector<FixtureCase> cases;
    int line_number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++line_number;
        // Skipped lines are still counted, so line_number stays the file's own line number.
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) {
            ADD_FAILURE() << "line " << line_number << " has no tab";
            continue;
        }
        const QString key = line.left(tab);
        const QString rest = line.mid(tab + 1);
        // A values line opens a new case; any other key must be the next measure number of the
        // latest case, "1" then "2" and so on. An out-of-order number, a text before any values
        // line or a non-numeric key (toInt gives 0, never count + 1) reaches the failure branch.
        if (key == u"values") {
            FixtureCase c;
            c.line = line_number;
            for (const QString& part : rest.split(u' ', Qt::SkipEmptyParts))
                c.values.push_back(read_double(part));
            cases.push_back(std::move(c));
        } else if (!cases.empty() && key.toInt() == static_cast<int>(cases.back().texts.size()) + 1) {
            cases.back().texts.push_back(rest);
        } else {
            ADD_FAILURE() << "line " << line_number << ": unexpected key " << key.toStdString();
        }
    }
    return cases;
}

TEST(MeasuresFixture, EveryTextMatchesTheExactComputation)
{
    const std::vector<FixtureCase> cases = read_fixture();
    // Guards against a missing or truncated fixture: with no cases the loop below would check
    // nothing and pass.
    ASSERT_GE(cases.size(), 300u);
    da::AnalysisOptions options = da::default_analysis_options();
    // Switches on each option below da::further_options_start and off every other, so
    // compute_results should return exactly sixteen results in fixture order.
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i].second = i < da::further_options_start; // the sixteen
    for (const FixtureCase& c : cases) {
        ASSERT_EQ(c.texts.size(), 16u) << "fixture line " << c.line;
        const da::Computation computation = da::compute_results(options, c.values);
        ASSERT_EQ(computation.results.size(), 16u) << "fixture line " << c.line;
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_EQ(da::result_text(computation.results[i].value), c.texts[i])
                << "fixture line " << c.line << ", measure " << i + 1;
    }
}

} // namespace
