#pragma once

// A data set: a table of cells under a header, as a spreadsheet or a pasted range gives it, each a number or a
// text. Its variables are the columns that hold numbers; a column's cell texts can also split the rows into groups. The
// descriptives of several variables, split by a group or not, are computed here with the measures of one list and laid
// out as one results table: the measures down, the variables across.

#include "analysis/results.h"
#include "analysis/variable_codes.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace da {

class Progress;

// How a file declares a variable.
enum class VariableKind { numeric, text };

struct DataColumn
{
    QString letter; // A, B, … AA …
    QString name;   // its header text, "ستون {letter}" without one, "{name} ({letter})" when names repeat
    // The cells that read as numbers (by the number forms, after the Arabic separators' conversion), in row order,
    // with their rows (counted from the row under the header).
    std::vector<double> numbers;
    std::vector<std::uint32_t> number_rows;
    // The numbers written in other than ASCII (other scripts' digits, the Arabic separators): their places in
    // `numbers` and their texts, which the grid takes as written.
    std::vector<std::pair<std::size_t, QString>> written_numbers;
    // The other cells that are not blank, as written, in row order, with their rows: the cells left out.
    std::vector<QString> texts;
    std::vector<std::uint32_t> text_rows;
    std::size_t left_out = 0; // how many non-blank cells do not read: texts.size()

    // What a file may say of its variable; nothing by default (a pasted table or a workbook says none of it).
    QString label;                    // the variable's label, empty without one
    std::optional<VariableKind> kind; // numeric or text as the file declares it
    ValueLabels value_labels;         // the labels of its codes: a split by it groups by them, in code order
    MissingCodes missing;             // its missing codes: left out of the measures and counted

    // The text of `row`: a text as written, a number's round-trip text, blank for an empty cell and past the
    // column's last cell.
    QString cell(std::size_t row) const;
    // The texts of the rows from the first up to `rows`, as cell() gives them.
    std::vector<QString> cell_texts(std::size_t rows) const;
};

struct DataSet
{
    std::vector<DataColumn> columns;
    std::size_t rows = 0; // the rows under the header: the longest column's
    // The column of frequency weights the file names (SPSS WEIGHT BY), none by default. It is what a request's
    // weight starts as; compute_data_set weighs by the request's.
    std::optional<std::size_t> weight;

    // The columns with at least one number, by position.
    std::vector<std::size_t> variables() const;
};

// Builds the data set from columns holding their header (empty when the first row is not one) and their cells
// below it. When any column has a header the first row is the header row: a column without one gives its first
// cell as its header. Names are then given and the numbers read.
struct SourceColumn
{
    QString letter;
    QString header;
    bool cells_start_at_first_row = false; // the column's cells begin with the first row (it had no header)
    // Every row's text, blank for an empty cell; a cell whose number is known may be blank too.
    std::vector<QString> cells;
    // Each cell's number when it is known already, NaN where its text is to be read; empty when none is known.
    std::vector<double> cell_numbers;
};
DataSet make_data_set(std::vector<SourceColumn> columns, Progress* progress = nullptr);

// The most groups a split may have.
inline constexpr std::size_t max_groups = 100;

// A split of the rows by a column: the group names in order of first appearance, each row's group (no_group for a
// blank cell), and how many rows are without a group.
struct Grouping
{
    static constexpr std::uint32_t no_group = UINT32_MAX;
    std::vector<QString> names;
    std::vector<std::uint32_t> row_group;
    std::size_t ungrouped = 0;
};

// The group of a cell: a number's round-trip text, a text trimmed; empty for a blank cell.
QString group_of_cell(const QString& cell);

// A computation the user cannot have: what() says why, in Persian (UTF-8).
class DataSetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws DataSetError when the column has more than max_groups groups. A cell holding one of the column's missing
// codes has no group. A column with value labels groups by its numbers in code order, each group named by its
// code's label or, without one, by the code (texts that are not numbers follow, in order of first appearance).
Grouping group_rows(const DataSet& data, std::size_t column);

struct DataSetRequest
{
    std::vector<std::size_t> variables; // columns, in the order they are shown
    std::optional<std::size_t> group;   // the grouping column
    AnalysisOptions options;
    std::optional<std::size_t> weight; // the column of frequency weights
};

struct DataSetResults
{
    ResultsTable table;
    QString note; // the cells left out of each variable, its missing values and the rows without a group; may be empty
    std::vector<QString> groups; // the groups of a split, in the table's order
};

// The descriptives of the request: for each variable (and group) the measures compute_results gives for its
// numbers, as the main window computes them. The table's heading is "شاخص", "گروه" when split, then the
// variables' names; every measure has a row (one per group when split). A variable without numbers in a group
// gets the text of an empty list. Throws DataSetError without variables or with too many groups; with a token,
// it is checked between the lists (Cancelled).
//
// With a weight column every list is weighted by it (compute_results with weights): a row counts as many times as
// its weight, a weight of 0 leaves it out. Every row that enters a list (a number of a variable, in a group when
// split) must have a weight that is a whole number >= 0, or DataSetError says "وزن سطر {k} عدد صحیح نامنفی نیست."
// for the first that has none (k counted from 1 under the header) and nothing is computed. A variable's numbers
// that are its missing codes are left out and counted, by their weights: the note's line
// "{name}: {k} مقدار گمشده" per variable that has some.
DataSetResults compute_data_set(const DataSet& data, const DataSetRequest& request, Progress* progress = nullptr);

// The texts of a variable's numbers in row order, within one group when `group` is given: what the grid takes (a
// number written in other than ASCII as written, after the Arabic separators' conversion; others in round-trip
// form).
std::vector<QString> variable_texts(const DataSet& data, std::size_t column, const Grouping* grouping = nullptr,
                                    std::optional<std::uint32_t> group = std::nullopt);

// The line that says what is loaded: "منبع: {file}، برگه: {sheet}، {n} سطر" with the file's name isolated for
// bidi, or the pasted table's line when `file` is empty.
QString data_source_text(const QString& file, const QString& sheet, std::size_t rows);

} // namespace da
