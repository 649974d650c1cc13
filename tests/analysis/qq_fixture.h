#pragma once

// The cases of data/qq_fixture.txt (made by make_qq_fixture.py with scipy): value lists with the normal quantiles
// of their plotting positions and the quartile pairs of their reference line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace da::test {

struct QqFixtureCase
{
    std::vector<double> values;
    std::vector<double> theoretical; // in rank order
    double line[4] = {0, 0, 0, 0};   // x1 y1 x2 y2
};

inline std::vector<double> numbers_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<double> numbers;
    std::string word;
    while (in >> word)
        numbers.push_back(std::stod(word));
    return numbers;
}

inline std::vector<QqFixtureCase> read_qq_fixture()
{
    std::ifstream in(DA_SOURCE_DIR "/tests/analysis/data/qq_fixture.txt");
    std::vector<QqFixtureCase> cases;
    if (!in) {
        ADD_FAILURE() << "cannot open qq_fixture.txt";
        return cases;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        const std::string key = line.substr(0, tab);
        const std::vector<double> numbers = numbers_of(line.substr(tab + 1));
        if (key == "values") {
            cases.push_back({numbers, {}, {}});
        } else if (key == "theoretical") {
            cases.back().theoretical = numbers;
        } else if (key == "line" && numbers.size() == 4) {
            for (int i = 0; i < 4; ++i)
                cases.back().line[i] = numbers[std::size_t(i)];
        } else {
            ADD_FAILURE() << "unexpected fixture line: " << line;
        }
    }
    return cases;
}

// Normal quantiles from two libraries agree to a few units in the last place.
inline void expect_close(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, 8e-16 * std::max(1.0, std::abs(expected))) << what;
}

} // namespace da::test
