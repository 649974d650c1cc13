#pragma once

// What liborcus gives of a workbook, as it gives it: the cells of each sheet with their texts in one block, and
// which cell formats show dates. The receiver of liborcus' import interface fills it.

#include "import/exact_numbers.h"
#include "import/import_texts.h"
#include "import/imported_sheet.h"
#include "import/sheet_limits.h"
#include "import/zip_package.h"
#include "values/progress.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace da {

// A cell as the file gives it; texts are indexes into the workbook's string list.
struct RawCell
{
    // Formula: a formula without a result (stored without its value); Other: a cell of no number and no text.
    enum class Kind : std::uint8_t { Number, Text, Other, Formula };
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    double number = 0;
    std::uint32_t text = 0;
    Kind kind = Kind::Other; // last: a cell takes 24 bytes, not 32
};

struct CellRange
{
    std::uint32_t first_row, first_column, last_row, last_column;
    std::size_t format; // the cell format (xf) given to the range
    bool holds(const RawCell& cell) const
    {
        return cell.row >= first_row && cell.row <= last_row && cell.column >= first_column &&
               cell.column <= last_column;
    }
};

struct RawSheet
{
    QString name;
    std::vector<RawCell> cells;
    // The cells given a format other than the default; the styles may come after the sheets, so which formats show
    // dates is known only once the whole file is read.
    std::vector<CellRange> formatted_cells;
};

struct RawWorkbook
{
    std::vector<RawSheet> sheets;
    // The texts one after the other in one block, each ending where `string_ends` says: a million short texts
    // cost two growing arrays rather than a million allocations.
    std::string string_bytes;
    std::vector<std::size_t> string_ends;
    ExactNumbers exact_numbers;
    std::size_t cell_count = 0;
    // The token of the reading and a guess of the cells to come, from the file's size: reading the cells makes the
    // fraction go from read_share to arrange_start.
    Progress* progress = nullptr;
    double expected_cells = 1.0;
    bool reserved = false;
    // Which cell formats (xf) show a number as a date or a time, from the styles of an Office Open XML workbook;
    // empty for an OpenDocument file, which marks its dates in the cells themselves.
    std::vector<bool> date_formats;

    bool shows_date(std::size_t xf) const { return xf < date_formats.size() && date_formats[xf]; }

    void add(std::size_t sheet, RawCell cell)
    {
        if (++cell_count > max_cells) refuse(too_many_cells_text(max_cells));
        if (progress && (cell_count & 0x3FFF) == 0)
            progress->check(std::min(arrange_start, read_share + (arrange_start - read_share) *
                                                                     static_cast<double>(cell_count) / expected_cells));
        std::vector<RawCell>& cells = sheets[sheet].cells;
        // The first sheet with cells is given room for the cells the file's size promises, which spares the
        // copying of a growing array; memory that stays unused is never touched.
        if (cells.empty() && !reserved) {
            reserved = true;
            cells.reserve(static_cast<std::size_t>(std::min(expected_cells * 1.1, double(max_cells))));
        }
        cells.push_back(cell);
    }
    std::string_view string(std::uint32_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : string_ends[index - 1];
        return std::string_view(string_bytes).substr(begin, string_ends[index] - begin);
    }
    std::uint32_t add_string(std::string_view text)
    {
        if (is_too_long_text(text)) refuse(long_cell_text(max_cell_text));
        string_bytes.append(text);
        string_ends.push_back(string_bytes.size());
        return static_cast<std::uint32_t>(string_ends.size() - 1);
    }
};

// Reads the workbook package (as normalised for liborcus) into `book`, whose progress and expected cells are set
// beforehand. Whatever liborcus throws is a damaged file, except the import's own refusals and running out of
// memory.
void read_raw_workbook(const QByteArray& package, WorkbookKind kind, RawWorkbook& book);

} // namespace da
