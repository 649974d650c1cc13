#pragma once

// The arranging of a sheet's cells into its columns: a header, the preview's first rows, and the cells that read
// as values (as entry texts, as values, or every cell's text), with the cells left out counted.

#include "import/imported_sheet.h"
#include "import/sheet_limits.h"
#include "values/number_forms.h"
#include "values/paste_pieces.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace da {

struct RawWorkbook;

inline bool is_ascii_text(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where the filling of a column stands: the first row after its header, and the row after the last cell put in.
struct ColumnFill
{
    std::uint32_t first_row = 0;
    std::uint32_t next_row = 0;
};

inline void add_item(ImportedColumn& column, QString&& text)
{
    column.items.push_back(std::move(text));
}

inline void add_item(ImportedColumn& column, double value)
{
    column.values.push_back(value);
}

// Puts one cell into its column; a column's cells come in row order. `item` is the entry text or the value when the
// cell reads as a value; `text` gives the cell's text for the header and the preview.
template <typename Item, typename Text>
void fill_column(ImportedColumn& column, ColumnFill& fill, std::uint32_t row, bool is_text, std::optional<Item> item,
                 Text text, bool formula = false)
{
    if (row < fill.next_row) return; // a cell given twice keeps its first value
    if (row == 0 && is_text && !item) {
        column.header = text();
        fill.first_row = fill.next_row = 1;
        return;
    }
    column.left_out += row - fill.next_row; // the empty cells before this one
    column.blank += row - fill.next_row;
    for (std::uint32_t r = fill.next_row;
         r < row && column.first_rows.size() < preview_rows && r - fill.first_row < preview_rows; ++r)
        column.first_rows.emplace_back();
    if (column.first_rows.size() < preview_rows && row - fill.first_row < preview_rows)
        column.first_rows.push_back(text());
    if (item) {
        add_item(column, std::move(*item));
    } else {
        ++column.left_out;
        if (trim_white_space(text()).isEmpty()) ++column.blank;
        if (formula) ++column.formulas;
    }
    fill.next_row = row + 1;
}

// Puts one cell's text into its column, for a file read for its cells: the header as fill_column takes it, then
// every row's text, blank rows included. `reads` says whether the cell reads as a value. `table_cells` counts the
// cells of the sheet's columns, blank ones included, which a few cells far apart must not make huge.
void fill_cell(ImportedColumn& column, ColumnFill& fill, std::size_t& table_cells, std::uint32_t row, bool is_text,
               bool reads, QString text, double number = std::numeric_limits<double>::quiet_NaN(),
               bool formula = false);

// The columns of each sheet of the workbook, in the form asked for; numbers whose cell format shows a date or a
// time are left out. The raw cells are given up on the way.
std::vector<ImportedSheet> arrange(RawWorkbook& book, ImportedItems form);

} // namespace da
