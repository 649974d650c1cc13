#pragma once

// What the import gives: the sheets of a file, each with its columns, and the bounds every file is held to.
//
// Bounds, so that a hostile file is refused before it costs much memory: a workbook whose parts would inflate to
// more than max_inflated_bytes, a delimited text file larger than max_text_file_bytes, and a file with more than
// max_cells non-empty cells are refused.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace da {

inline constexpr std::int64_t max_inflated_bytes = 1024LL * 1024 * 1024;
inline constexpr std::int64_t max_shared_strings_bytes = 256LL * 1024 * 1024;
inline constexpr std::int64_t max_text_file_bytes = 512LL * 1024 * 1024;
inline constexpr std::size_t max_cells = 12'000'000;
// An OpenDocument file may repeat rows and columns (table:number-rows-repeated, number-columns-repeated) to make at
// most this many cells with a value: each repeated row is written out for liborcus, and a few bytes of repeats could
// otherwise stand for billions of cells.
inline constexpr std::size_t max_repeated_cells = 2'000'000;

// The file is not a spreadsheet that can be read; what() describes why, in Persian (UTF-8).
class SpreadsheetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ImportedColumn
{
    QString letter;                  // A, B, … AA …
    QString header;                  // the first row's text when that row is text that does not read, else empty
    std::vector<QString> first_rows; // the texts of the first rows (after the header), blank for empty cells
    std::vector<QString> items;      // the cells that read as values, in row order, as entry texts
    std::vector<double> values;      // the same cells' values instead, when the file was read for its values
    // Every cell's text instead, when the file was read for its cells: from the row under the header (the first
    // row when there is none) to the column's last cell, blank for an empty cell, for one that is neither a
    // number nor a text (an error, a boolean, a date, a formula without a value) and for a number given in
    // cell_numbers.
    std::vector<QString> cells;
    // Alongside the cells, each number's value where it is known (a workbook's number cell, a plain number of a
    // text file) and NaN for every other cell, whose text is to be read; empty when none is known.
    std::vector<double> cell_numbers;
    std::size_t left_out = 0; // empty cells and texts that do not read, up to the column's last cell
    std::size_t blank = 0;    // of those, the empty cells (and cells of white space only)
    std::size_t formulas = 0; // of those, formulas without a result (stored without their value)

    // How many cells read as values.
    std::size_t count() const { return items.size() + values.size(); }
};

// What a column gives of the cells that read as values: their entry texts (for the grid), or only their values
// (for a computation; much lighter for a large file); or the text of every cell, row by row (for a table of
// several columns whose rows belong together).
enum class ImportedItems { Texts, Values, Cells };

struct ImportedSheet
{
    QString name;
    QString notice; // how the file's text was read, for the user (the code page it was decoded from); often empty
    std::vector<ImportedColumn> columns; // A up to the last column that holds a cell
};

// The column's letters: 0 gives A, 25 Z, 26 AA.
QString column_letter(std::size_t column);

} // namespace da
