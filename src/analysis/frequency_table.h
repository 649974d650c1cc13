#pragma once

// Frequency tables: how many cells of a column hold each distinct value.
//
// A cell is read as the data-set window reads it: white space at both ends is trimmed; an empty cell is missing; a
// cell that reads as a number by the grid's number forms (after the Arabic decimal and thousands separators of a
// Persian-locale spreadsheet are converted) counts under the number's round-trip text, so "1", "1.0" and "۱" are one
// value "1.0"; any other cell counts under its trimmed text.
//
//     FrequencyTable t = frequency_table(cells); // cells: the column's cell texts below its header, "" when empty
//     t.table  -> every writer of results (CSV, workbook, Word/PDF table, clipboard)
//     t.note   -> shown under the table when not empty
//     t.counts -> the distinct values and their counts in table order (the bar chart of counts draws them)

#include "analysis/results_table.h"
#include "analysis/variable_codes.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace da {

class Progress;

// One distinct value of a column and how many cells hold it.
struct FrequencyCount
{
    QString text;                 // the round-trip text of a number, or the trimmed text of a cell
    std::optional<double> number; // the number, when the cells read as one
    std::size_t count = 0;
    QString label; // the number's value label, when it has one
};

struct FrequencyCounts
{
    // Every distinct value: numbers first, ascending (NaN after them, then equal numbers by text, -0.0 before 0.0),
    // then texts in Persian alphabetical order (ICU collation of the "fa" locale, equal texts by code points).
    std::vector<FrequencyCount> values;
    std::size_t missing = 0; // empty cells, and the cells holding a missing code
    std::size_t total = 0;   // every cell, the missing ones included
    // The missing codes met, in code order, each with its count (their counts are part of `missing`); they are not
    // among `values`.
    std::vector<FrequencyCount> missing_codes;
    bool labelled = false; // the column has value labels: the table shows them
};

// What the counting knows of the column beyond its cells: its codes' labels, its missing codes, and a frequency
// weight per cell (whole numbers >= 0; a cell counts as many times as its weight). Nothing by default.
struct FrequencyOptions
{
    const ValueLabels* labels = nullptr;
    const MissingCodes* missing = nullptr;
    std::span<const double> weights; // one per cell, or empty
};

// Counts the distinct values of the cells. `progress`, when given, is checked as the cells are read (Cancelled). The
// weighted form throws InvalidInput (results.h) as compute_results does for a weight that is not a whole number >= 0
// (rows counted from 1).
FrequencyCounts count_frequencies(std::span<const QString> cells, Progress* progress = nullptr);
FrequencyCounts count_frequencies(std::span<const QString> cells, const FrequencyOptions& options,
                                  Progress* progress = nullptr);

// A table shows at most this many distinct values, the first in table order.
inline constexpr std::size_t max_frequency_rows = 1000;

struct FrequencyTable
{
    // Heading "مقدار", "فراوانی", "درصد", "درصد معتبر", "درصد تجمعی". A row per value shown: the value, its count,
    // its share of all cells, of the cells that are not missing, and the running share of those up to it; a row
    // "گمشده" with the count and share of the empty cells when there are any; a last row "جمع" with every cell
    // and 100.0. Shares are percentages with one decimal, correctly rounded.
    // With value labels a column "برچسب" follows "مقدار", holding each value's label (blank without one). With
    // missing codes each code met has a row of its own before "گمشده" (its value, label, count and share of all
    // cells), and "گمشده" counts them together with the empty cells.
    ResultsTable table;
    std::size_t hidden = 0; // distinct values beyond the first max_frequency_rows, not shown
    QString note;           // "{k} مقدار دیگر نشان داده نشد." when values are hidden, else empty
    FrequencyCounts counts; // all of them, hidden ones included
};

FrequencyTable frequency_table(FrequencyCounts counts);
FrequencyTable frequency_table(std::span<const QString> cells, Progress* progress = nullptr);
FrequencyTable frequency_table(std::span<const QString> cells, const FrequencyOptions& options,
                               Progress* progress = nullptr);

} // namespace da
