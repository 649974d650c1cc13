// Times the Shapiro-Wilk test on 5,000 unsorted values, sorting included, and prints "name seconds": the
// median of several runs.

#include "analysis/further_measures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    constexpr int runs = 21;
    std::mt19937 generator(12345);
    std::normal_distribution<double> normal(50.0, 15.0);
    std::vector<double> values(5000);
    for (double& v : values)
        v = normal(generator);

    std::vector<double> seconds;
    double sink = 0.0; // keeps the work from being optimised away
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = da::shapiro_wilk(values);
        const auto end = std::chrono::steady_clock::now();
        sink += result ? result->p : 0.0;
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("shapiro_5000_seconds %.6f\n", seconds[seconds.size() / 2]);
    return sink < 0.0; // p is never negative
}
