// Times the frequency table of a column of 1,000,000 cell texts with 50 distinct values (numbers in several
// forms, Persian and Latin texts, empty cells), and prints "name seconds": the median of several runs.

#include "analysis/frequency_table.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

int main()
{
    constexpr int runs = 7;
    std::vector<QString> pool;
    for (int i = 0; i < 20; ++i)
        pool.push_back(QString::number(i * 2.5));
    for (int i = 0; i < 25; ++i)
        pool.push_back(QStringLiteral("گروه %1").arg(QChar(0x0628 + i)));
    for (const char* text : {"A", "b", " 7.5 ", "", "  "})
        pool.push_back(QString::fromUtf8(text));
    std::mt19937 generator(12345);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    std::vector<QString> cells(1'000'000);
    for (QString& cell : cells) {
        const QString& text = pool[pick(generator)];
        cell = QString(text.constData(), text.size()); // a text of its own, as each cell read from a sheet
    }

    std::vector<double> seconds;
    std::size_t sink = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const da::FrequencyTable table = da::frequency_table(cells);
        const auto end = std::chrono::steady_clock::now();
        sink += table.table.rows.size();
        seconds.push_back(std::chrono::duration<double>(end - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("frequencies_1m_seconds %.4f\n", seconds[seconds.size() / 2]);
    return sink == 0;
}
