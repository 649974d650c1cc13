#include "import/sheet_columns.h"

#include "import/exact_numbers.h"
#include "import/import_texts.h"
#include "import/orcus_receiver.h"
#include "values/paste_pieces.h"
#include "values/progress.h"
#include "values/text_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace da {

void fill_cell(ImportedColumn& column, ColumnFill& fill, std::size_t& table_cells, std::uint32_t row, bool is_text,
               bool reads, QString text, double number, bool formula)
{
    if (row < fill.next_row) return; // a cell given twice keeps its first value
    if (row == 0 && is_text && !reads) {
        column.header = std::move(text);
        fill.first_row = fill.next_row = 1;
        return;
    }
    table_cells += row + 1 - fill.next_row;
    if (table_cells > max_cells) refuse(table_too_large_text(max_cells));
    column.left_out += row - fill.next_row;
    column.cells.resize(column.cells.size() + (row - fill.next_row));
    if (!reads) ++column.left_out;
    if (formula) ++column.formulas;
    column.cells.push_back(std::move(text));
    if (!std::isnan(number) || !column.cell_numbers.empty()) {
        column.cell_numbers.resize(column.cells.size() - 1, std::numeric_limits<double>::quiet_NaN());
        column.cell_numbers.push_back(number);
    }
    fill.next_row = row + 1;
}

namespace {

QString text_of(const RawWorkbook& book, const RawCell& cell)
{
    if (cell.kind == RawCell::Kind::Number) return format_round_trip(cell.number);
    if (cell.kind == RawCell::Kind::Text && cell.text < book.string_ends.size()) {
        const std::string_view s = book.string(cell.text);
        // Latin-1 is UTF-8 for ASCII, and much quicker to decode.
        if (is_ascii_text(s)) return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    return {};
}

// text_of's text, from the pool: numbers and ASCII texts are written into it directly.
QString pooled_text_of(const RawWorkbook& book, const RawCell& cell, TextPool& texts)
{
    if (cell.kind == RawCell::Kind::Number) {
        RoundTripText text;
        return texts.ascii(format_round_trip(cell.number, text));
    }
    if (cell.kind == RawCell::Kind::Text && cell.text < book.string_ends.size() &&
        is_ascii_text(book.string(cell.text)))
        return texts.ascii(book.string(cell.text));
    return texts.copy(text_of(book, cell));
}

// The value of a cell that reads as one.
std::optional<double> value_of(const RawWorkbook& book, const RawCell& cell)
{
    if (cell.kind == RawCell::Kind::Number) return cell.number;
    if (cell.kind != RawCell::Kind::Text) return std::nullopt;
    return finite_value(convert_arabic_separators(text_of(book, cell)));
}

// The entry text of a cell that reads as a value.
std::optional<QString> item_of(const RawWorkbook& book, const RawCell& cell, TextPool& texts)
{
    if (cell.kind == RawCell::Kind::Number) {
        RoundTripText text;
        return texts.ascii(format_round_trip(cell.number, text));
    }
    if (cell.kind != RawCell::Kind::Text) return std::nullopt;
    QString text = text_of(book, cell);
    // The Arabic separators are not ASCII: an ASCII text is read as it is.
    if (cell.text < book.string_ends.size() && !is_ascii_text(book.string(cell.text)))
        text = convert_arabic_separators(text);
    if (!finite_value(text)) return std::nullopt;
    return texts.copy(text);
}

// The cells column by column, each column's in row order, a cell given twice in the order given. Sheets give their
// cells row by row: they are counted into their columns rather than sorted.
void put_in_column_order(std::vector<RawCell>& cells)
{
    const auto column_order = [](const RawCell& a, const RawCell& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    };
    // One column of text comes in order already.
    if (std::is_sorted(cells.begin(), cells.end(), column_order)) return;
    std::uint32_t width = 0;
    for (const RawCell& cell : cells)
        width = std::max(width, cell.column + 1);
    std::vector<std::size_t> next(width + 1, 0);
    for (const RawCell& cell : cells)
        ++next[cell.column + 1];
    for (std::uint32_t c = 0; c < width; ++c)
        next[c + 1] += next[c];
    const std::vector<std::size_t> starts = next;
    std::vector<RawCell> sorted(cells.size());
    for (const RawCell& cell : cells)
        sorted[next[cell.column]++] = cell;
    const auto row_order = [](const RawCell& a, const RawCell& b) { return a.row < b.row; };
    for (std::uint32_t c = 0; c < width; ++c) {
        const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(starts[c]);
        const auto last = sorted.begin() + static_cast<std::ptrdiff_t>(starts[c + 1]);
        if (!std::is_sorted(first, last, row_order)) std::stable_sort(first, last, row_order);
    }
    cells.swap(sorted);
}

// Numbers whose cell format shows a date or a time become cells that are not numbers. The cells are put in column
// order; formats given cell by cell are put in the same order and walked alongside, ranges (whole columns) are few.
void mark_dates(RawSheet& raw, const RawWorkbook& styles)
{
    std::vector<CellRange> ranges;
    std::vector<CellRange> singles;
    for (const CellRange& range : raw.formatted_cells)
        (range.first_row == range.last_row && range.first_column == range.last_column ? singles : ranges)
            .push_back(range);
    raw.formatted_cells = {};
    if (!styles.shows_date(0) &&
        std::none_of(singles.begin(), singles.end(), [&](const CellRange& r) { return styles.shows_date(r.format); }) &&
        std::none_of(ranges.begin(), ranges.end(), [&](const CellRange& r) { return styles.shows_date(r.format); }))
        return;
    put_in_column_order(raw.cells);
    std::stable_sort(singles.begin(), singles.end(), [](const CellRange& a, const CellRange& b) {
        return a.first_column != b.first_column ? a.first_column < b.first_column : a.first_row < b.first_row;
    });
    auto single = singles.begin();
    for (RawCell& cell : raw.cells) {
        while (single != singles.end() && (single->first_column < cell.column ||
                                           (single->first_column == cell.column && single->first_row < cell.row)))
            ++single;
        std::size_t format = 0;
        if (single != singles.end() && single->holds(cell)) {
            format = single->format;
        } else {
            // The last range given wins, as a later format replaces an earlier one.
            for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
                if (range->holds(cell)) {
                    format = range->format;
                    break;
                }
            }
        }
        if (cell.kind == RawCell::Kind::Number && styles.shows_date(format)) cell.kind = RawCell::Kind::Other;
    }
}

} // namespace

std::vector<ImportedSheet> arrange(RawWorkbook& book, ImportedItems form)
{
    std::vector<ImportedSheet> result;
    for (RawSheet& raw : book.sheets) {
        ProgressSteps steps(book.progress, raw.cells.size(), arrange_start, 1.0);
        ImportedSheet sheet;
        sheet.name = raw.name;
        // A date is no measurement: a number shown as a date or time is left out with the other cells.
        if (!book.date_formats.empty()) mark_dates(raw, book);
        // Each column takes its cells in row order; the cells of the sheet may come in any order of columns.
        std::uint32_t width = 0;
        for (const RawCell& cell : raw.cells)
            width = std::max(width, cell.column + 1);
        std::vector<ColumnFill> fills(width);
        std::vector<std::size_t> counts(width, 0);
        bool rows_in_order = true;
        for (const RawCell& cell : raw.cells) {
            rows_in_order = rows_in_order && (counts[cell.column] == 0 || cell.row >= fills[cell.column].next_row);
            fills[cell.column].next_row = cell.row;
            ++counts[cell.column];
        }
        if (!rows_in_order) put_in_column_order(raw.cells);
        fills.assign(width, ColumnFill{});
        sheet.columns.resize(width);
        for (std::uint32_t c = 0; c < width; ++c) {
            ImportedColumn& column = sheet.columns[c];
            column.letter = column_letter(c);
            if (form == ImportedItems::Texts)
                column.items.reserve(counts[c]);
            else if (form == ImportedItems::Values)
                column.values.reserve(counts[c]);
            else
                column.cells.reserve(std::min(counts[c], max_cells));
        }
        std::size_t table_cells = 0;
        TextPool texts;
        for (std::size_t i = 0; i < raw.cells.size(); ++i) {
            steps.step(i);
            const RawCell& cell = raw.cells[i];
            ImportedColumn& column = sheet.columns[cell.column];
            ColumnFill& fill = fills[cell.column];
            if (cell.row < fill.next_row) continue;
            const auto text = [&] { return text_of(book, cell); };
            const bool is_text = cell.kind == RawCell::Kind::Text;
            // A number cell gives its value alone; its text would be the value's round-trip text.
            if (form == ImportedItems::Cells && cell.kind == RawCell::Kind::Number)
                fill_cell(column, fill, table_cells, cell.row, false, true, QString(), cell.number, false);
            else if (form == ImportedItems::Cells)
                fill_cell(column, fill, table_cells, cell.row, is_text, value_of(book, cell).has_value(),
                          pooled_text_of(book, cell, texts), std::numeric_limits<double>::quiet_NaN(),
                          cell.kind == RawCell::Kind::Formula);
            else if (form == ImportedItems::Texts)
                fill_column(column, fill, cell.row, is_text, item_of(book, cell, texts), text,
                            cell.kind == RawCell::Kind::Formula);
            else
                fill_column(column, fill, cell.row, is_text, value_of(book, cell), text,
                            cell.kind == RawCell::Kind::Formula);
        }
        raw.cells = {};
        result.push_back(std::move(sheet));
    }
    return result;
}

QString column_letter(std::size_t column)
{
    QString letters;
    std::size_t n = column + 1;
    while (n > 0) {
        const std::size_t digit = (n - 1) % 26;
        letters.prepend(QChar(static_cast<char16_t>(u'A' + digit)));
        n = (n - 1) / 26;
    }
    return letters;
}

} // namespace da
