#pragma once

// The selection of measures and their results: which measures are computed, the label and text of each result,
// and the results as a table.

#include "analysis/further_measures.h"
#include "analysis/results_table.h"

#include <QString>

#include <span>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace da {

class Progress;

// Ordered map from option name to whether that measure is selected. Its order is the order of the check
// boxes, of evaluation and of the results. Check boxes bind to the bools, so it is never resized.
using AnalysisOptions = std::vector<std::pair<QString, bool>>;

// The sixteen options and the nine further statistics after them, in their fixed order, only the mean selected.
AnalysisOptions default_analysis_options();

// The position of the first further statistic among the options.
inline constexpr std::size_t further_options_start = 16;

// A measure's computation rejected its input. what() is the description to show, in UTF-8.
class InvalidInput : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The text shown when the value list is empty.
QString no_data_entered_text();

// A result before it becomes text. Each alternative says how it is written: a number with two decimals, a value
// exactly as it reads back (the mode), a list of values (the outliers), a count, an interval ("[lo, hi]"), a
// Shapiro-Wilk test ("W=..., p=..."), or the reason why there is no number.
struct Fixed2
{
    double value;
};
struct Exact
{
    double value;
};
struct Count
{
    std::size_t n;
};
using ResultValue = std::variant<Fixed2, Exact, std::vector<double>, Count, Interval, ShapiroWilk, Unavailable>;

struct Result
{
    QString label;
    ResultValue value;
};

// The text of a result's value: the one place where results become texts.
QString result_text(const ResultValue& value);

struct Computation
{
    std::vector<Result> results;
    bool outliers_examined = false; // outlier detection was selected and ran
    std::vector<bool> is_outlier;   // one flag per value, filled when outliers_examined
};

// Evaluates the selected measures on the value list, in option order; mean and median without outliers
// only together with outlier detection. `options` must hold the sixteen options of
// default_analysis_options() in that order (std::invalid_argument otherwise). Throws InvalidInput for an
// empty value list. Results that are not computable say why (Unavailable); they are not failures. With a token, it
// is checked before each selected measure (Cancelled when it was cancelled).
Computation compute_results(const AnalysisOptions& options, std::span<const double> values,
                            Progress* progress = nullptr);

// The same with frequency weights, one per value (empty: no weights): every measure is what the plain form gives
// on the list with each value repeated by its weight (see WeightedValues). "تعداد" is the sum of the weights; the
// outliers list each outlying value once, not once per repetition, and is_outlier has one flag per value (a value of
// weight 0 is never one). Throws InvalidInput with invalid_weight_text for the first weight that is not a whole
// number >= 0 (or is missing), with weight_total_too_large_text when the weights add up to more than 2^53, and with
// the text of an empty list when they add up to 0; nothing is computed then.
Computation compute_results(const AnalysisOptions& options, std::span<const double> values,
                            std::span<const double> weights, Progress* progress = nullptr);

// "وزن سطر {k} عدد صحیح نامنفی نیست." for row k (counted from 1).
QString invalid_weight_text(std::size_t row);
QString weight_total_too_large_text();

// Throws InvalidInput as compute_results does when a weight is not a whole number >= 0 or the total is too large;
// rows are counted from 1 in the list.
void check_weights(std::span<const double> weights);

// A result's cell in a table: its text, and its number when it is written as one (a number with its decimals, the
// mode, a count).
TableCell result_cell(const ResultValue& value);

// The results as a table: the heading "نام" | "مقدار" (name, value), then one row per result in order, its label
// and its value.
ResultsTable results_table(const std::vector<Result>& results);

} // namespace da
