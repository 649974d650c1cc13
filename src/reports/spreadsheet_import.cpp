#include "reports/spreadsheet_import.h"

#include "reports/atomic_file.h"
#include "values/number_forms.h"
#include "values/paste_pieces.h"
#include "values/progress.h"
#include "values/text_pool.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <csv.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace da {

namespace ss = orcus::spreadsheet;

namespace {

constexpr std::size_t preview_rows = 8;

// How the fraction of an import is shared: the file's bytes, then its cells, then the columns made of them.
constexpr double read_share = 0.2;
constexpr double arrange_start = 0.9;

[[noreturn]] void refuse(const QString& text)
{
    throw SpreadsheetError(text.toStdString());
}

QString corrupt_text()
{
    return QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.");
}

// Runs a liborcus parse: whatever liborcus throws means a damaged file, except our own refusals and running out of
// memory, which says nothing about the file.
template <typename Parse> void parse_or_refuse(Parse parse)
{
    try {
        parse();
    } catch (const SpreadsheetError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        refuse(corrupt_text());
    }
}

// A cell as the file gives it; texts are indexes into the workbook's string list.
struct RawCell
{
    enum class Kind : std::uint8_t { Number, Text, Other };
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    Kind kind = Kind::Other;
    double number = 0;
    std::uint32_t text = 0;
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
    std::size_t cell_count = 0;
    // The token of the reading and a guess of the cells to come, from the file's size: reading the cells makes the
    // fraction go from read_share to arrange_start.
    Progress* progress = nullptr;
    double expected_cells = 1.0;

    void add(std::size_t sheet, RawCell cell)
    {
        if (++cell_count > max_cells) refuse(QStringLiteral("فایل بیش از %1 خانهٔ پر دارد.").arg(max_cells));
        if (progress && (cell_count & 0x3FFF) == 0)
            progress->check(std::min(arrange_start, read_share + (arrange_start - read_share) *
                                                                     static_cast<double>(cell_count) / expected_cells));
        sheets[sheet].cells.push_back(cell);
    }
    std::string_view string(std::uint32_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : string_ends[index - 1];
        return std::string_view(string_bytes).substr(begin, string_ends[index] - begin);
    }
    std::uint32_t add_string(std::string_view text)
    {
        string_bytes.append(text);
        string_ends.push_back(string_bytes.size());
        return static_cast<std::uint32_t>(string_ends.size() - 1);
    }
};

// The parts of liborcus' import interface that carry cell contents; styles, views and the rest are not asked for.
class SharedStrings : public ss::iface::import_shared_strings
{
public:
    explicit SharedStrings(RawWorkbook& book) : book_(book) {}
    size_t append(std::string_view s) override { return book_.add_string(s); }
    size_t add(std::string_view s) override { return book_.add_string(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments_.append(s); }
    size_t commit_segments() override
    {
        const auto index = book_.add_string(segments_);
        segments_.clear();
        return index;
    }

private:
    RawWorkbook& book_;
    std::string segments_;
};

// Whether an Office Open XML number format code shows a number as a date or a time: a date or time letter (d, m,
// y, h, s) outside quoted text, escaped characters and bracketed colours, locales and conditions, or an
// elapsed-time bracket ([h], [mm], [ss]).
bool is_date_format_code(std::string_view code)
{
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(code[i] | 0x20);
        switch (code[i]) {
        case '"':
            i = std::min(code.find('"', i + 1), code.size());
            continue;
        case '\\':
        case '_':
        case '*':
            ++i;
            continue;
        case '[': {
            const std::size_t close = std::min(code.find(']', i + 1), code.size());
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
            i = close;
            continue;
        }
        default:
            break;
        }
        if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's') return true;
    }
    return false;
}

// The built-in number formats that show dates and times (those of every locale).
bool is_builtin_date_format(std::size_t id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// The parts of the styles that matter here: which cell formats show a number as a date or a time. liborcus also
// needs the styles to be taken for an OpenDocument file to read at all.
class Styles : public ss::iface::import_styles
{
public:
    bool shows_date(std::size_t xf) const { return xf < date_xfs_.size() && date_xfs_[xf]; }

    void set_number_format_identifier(size_t id) override { format_id_ = id; }
    void set_number_format_code(std::string_view s) override { format_code_ = s; }
    size_t commit_number_format() override
    {
        if (is_date_format_code(format_code_)) date_format_ids_.push_back(format_id_);
        format_code_.clear();
        return committed_formats_++;
    }
    void set_xf_number_format(size_t index) override { xf_format_ = index; }
    size_t commit_cell_xf() override
    {
        const bool date =
            is_builtin_date_format(xf_format_) ||
            std::find(date_format_ids_.begin(), date_format_ids_.end(), xf_format_) != date_format_ids_.end();
        date_xfs_.push_back(date);
        xf_format_ = 0;
        return date_xfs_.size() - 1;
    }
    size_t commit_cell_style_xf() override
    {
        xf_format_ = 0;
        return style_xfs_++;
    }
    size_t commit_dxf() override
    {
        xf_format_ = 0;
        return dxfs_++;
    }

    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return fonts_++; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override { return fills_++; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override
    {
    }
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return borders_++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return protections_++; }
    void set_number_format_count(size_t) override {}
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return cell_styles_++; }

private:
    std::size_t format_id_ = 0;
    std::string format_code_;
    std::vector<std::size_t> date_format_ids_;
    std::size_t xf_format_ = 0;
    std::vector<bool> date_xfs_;
    std::size_t committed_formats_ = 0, style_xfs_ = 0, dxfs_ = 0, fonts_ = 0, fills_ = 0, borders_ = 0,
                protections_ = 0, cell_styles_ = 0;
};

class Formula : public ss::iface::import_formula
{
public:
    Formula(RawWorkbook& book, std::size_t sheet) : book_(book), sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        cell_ = RawCell{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), RawCell::Kind::Other, 0, 0};
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override
    {
        cell_.kind = RawCell::Kind::Text;
        cell_.text = book_.add_string(value);
    }
    void set_result_value(double value) override
    {
        // A formula stored without its value (openpyxl writes them so) comes as NaN: no value was ever computed.
        if (std::isnan(value)) return;
        cell_.kind = RawCell::Kind::Number;
        cell_.number = value;
    }
    void set_result_bool(bool) override { cell_.kind = RawCell::Kind::Other; }
    void set_result_empty() override { cell_.kind = RawCell::Kind::Other; }
    void commit() override { book_.add(sheet_, cell_); }

private:
    RawWorkbook& book_;
    std::size_t sheet_;
    RawCell cell_;
};

class Sheet : public ss::iface::import_sheet
{
public:
    Sheet(RawWorkbook& book, std::size_t index) : book_(book), index_(index), formula_(book, index) {}
    ss::iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        if (s.empty()) return;
        add(row, col, RawCell::Kind::Text, 0, book_.add_string(s));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        add(row, col, RawCell::Kind::Text, 0, static_cast<std::uint32_t>(sindex));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        add(row, col, RawCell::Kind::Number, value, 0);
    }
    void set_bool(ss::row_t row, ss::col_t col, bool) override { add(row, col, RawCell::Kind::Other, 0, 0); }
    void set_date_time(ss::row_t row, ss::col_t col, int, int, int, int, int, double) override
    {
        add(row, col, RawCell::Kind::Other, 0, 0);
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override { set_format(row, col, row, col, xf); }
    void set_format(ss::row_t row_start, ss::col_t col_start, ss::row_t row_end, ss::col_t col_end, size_t xf) override
    {
        if (xf == 0 || row_start < 0 || col_start < 0 || row_end < row_start || col_end < col_start) return;
        book_.sheets[index_].formatted_cells.push_back(
            {static_cast<std::uint32_t>(row_start), static_cast<std::uint32_t>(col_start),
             static_cast<std::uint32_t>(row_end), static_cast<std::uint32_t>(col_end), xf});
    }
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    void add(ss::row_t row, ss::col_t col, RawCell::Kind kind, double number, std::uint32_t text)
    {
        if (row < 0 || col < 0) return;
        book_.add(index_,
                  RawCell{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), kind, number, text});
    }

    RawWorkbook& book_;
    std::size_t index_;
    Formula formula_;
};

// Cell references in A1 form ("B12", "$B$12"), as the workbook's sheet parts give the position of each cell.
class A1Resolver : public ss::iface::import_reference_resolver
{
public:
    ss::src_address_t resolve_address(std::string_view address) override
    {
        ss::src_address_t result{0, 0, 0};
        std::size_t i = 0;
        if (i < address.size() && address[i] == '$') ++i;
        long column = 0;
        for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z' && column < 1'000'000; ++i)
            column = column * 26 + (address[i] - 'A' + 1);
        if (i < address.size() && address[i] == '$') ++i;
        long row = 0;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9' && row < 100'000'000; ++i)
            row = row * 10 + (address[i] - '0');
        if (column == 0 || row == 0 || i != address.size()) throw SpreadsheetError(corrupt_text().toStdString());
        result.column = static_cast<ss::col_t>(column - 1);
        result.row = static_cast<ss::row_t>(row - 1);
        return result;
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        const auto colon = range.find(':');
        if (colon == std::string_view::npos) {
            const auto one = resolve_address(range);
            return {one, one};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

class Factory : public ss::iface::import_factory
{
public:
    explicit Factory(RawWorkbook& book) : book_(book), strings_(book) {}
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_styles* get_styles() override { return &styles_; }
    const Styles& styles() const { return styles_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override
    {
        return &resolver_;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override
    {
        book_.sheets.push_back({QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), {}, {}});
        sheets_.push_back(std::make_unique<Sheet>(book_, book_.sheets.size() - 1));
        return sheets_.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override
    {
        const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        for (std::size_t i = 0; i < book_.sheets.size(); ++i)
            if (book_.sheets[i].name == wanted) return sheets_[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= sheets_.size()) return nullptr;
        return sheets_[static_cast<std::size_t>(index)].get();
    }
    void finalize() override {}

private:
    RawWorkbook& book_;
    SharedStrings strings_;
    Styles styles_;
    A1Resolver resolver_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
};

bool is_ascii_text(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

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

// The value of a cell that reads as one.
std::optional<double> value_of(const RawWorkbook& book, const RawCell& cell)
{
    if (cell.kind == RawCell::Kind::Number) return cell.number;
    if (cell.kind != RawCell::Kind::Text) return std::nullopt;
    return parse_value(convert_arabic_separators(text_of(book, cell)));
}

// The entry text of a cell that reads as a value.
std::optional<QString> item_of(const RawWorkbook& book, const RawCell& cell, TextPool& texts)
{
    if (cell.kind == RawCell::Kind::Number) return texts.copy(format_round_trip(cell.number));
    if (cell.kind != RawCell::Kind::Text) return std::nullopt;
    QString text = text_of(book, cell);
    // The Arabic separators are not ASCII: an ASCII text is read as it is.
    if (cell.text < book.string_ends.size() && !is_ascii_text(book.string(cell.text)))
        text = convert_arabic_separators(text);
    if (!parse_value(text)) return std::nullopt;
    return texts.copy(text);
}

// Where the filling of a column stands: the first row after its header, and the row after the last cell put in.
struct ColumnFill
{
    std::uint32_t first_row = 0;
    std::uint32_t next_row = 0;
};

void add_item(ImportedColumn& column, QString&& text)
{
    column.items.push_back(std::move(text));
}

void add_item(ImportedColumn& column, double value)
{
    column.values.push_back(value);
}

// Puts one cell into its column; a column's cells come in row order. `item` is the entry text or the value when the
// cell reads as a value; `text` gives the cell's text for the header and the preview.
template <typename Item, typename Text>
void fill_column(ImportedColumn& column, ColumnFill& fill, std::uint32_t row, bool is_text, std::optional<Item> item,
                 Text text)
{
    if (row < fill.next_row) return; // a cell given twice keeps its first value
    if (row == 0 && is_text && !item) {
        column.header = text();
        fill.first_row = fill.next_row = 1;
        return;
    }
    column.left_out += row - fill.next_row; // the empty cells before this one
    for (std::uint32_t r = fill.next_row;
         r < row && column.first_rows.size() < preview_rows && r - fill.first_row < preview_rows; ++r)
        column.first_rows.emplace_back();
    if (column.first_rows.size() < preview_rows && row - fill.first_row < preview_rows)
        column.first_rows.push_back(text());
    if (item)
        add_item(column, std::move(*item));
    else
        ++column.left_out;
    fill.next_row = row + 1;
}

// Puts one cell's text into its column, for a file read for its cells: the header as fill_column takes it, then
// every row's text, blank rows included. `reads` says whether the cell reads as a value. `table_cells` counts the
// cells of the sheet's columns, blank ones included, which a few cells far apart must not make huge.
void fill_cell(ImportedColumn& column, ColumnFill& fill, std::size_t& table_cells, std::uint32_t row, bool is_text,
               bool reads, QString text)
{
    if (row < fill.next_row) return; // a cell given twice keeps its first value
    if (row == 0 && is_text && !reads) {
        column.header = std::move(text);
        fill.first_row = fill.next_row = 1;
        return;
    }
    table_cells += row + 1 - fill.next_row;
    if (table_cells > max_cells) refuse(QStringLiteral("جدول فایل بیش از %1 خانه دارد.").arg(max_cells));
    column.left_out += row - fill.next_row;
    column.cells.resize(column.cells.size() + (row - fill.next_row));
    if (!reads) ++column.left_out;
    column.cells.push_back(std::move(text));
    fill.next_row = row + 1;
}

// Numbers whose cell format shows a date or a time become cells that are not numbers. The cells are in column
// order; formats given cell by cell are put in the same order and walked alongside, ranges (whole columns) are few.
void mark_dates(RawSheet& raw, const Styles& styles)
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

std::vector<ImportedSheet> arrange(RawWorkbook& book, ImportedItems form, const Styles* styles = nullptr)
{
    std::vector<ImportedSheet> result;
    for (RawSheet& raw : book.sheets) {
        ProgressSteps steps(book.progress, raw.cells.size(), arrange_start, 1.0);
        ImportedSheet sheet;
        sheet.name = raw.name;
        const auto column_order = [](const RawCell& a, const RawCell& b) {
            return a.column != b.column ? a.column < b.column : a.row < b.row;
        };
        // One column of text comes in order already.
        if (!std::is_sorted(raw.cells.begin(), raw.cells.end(), column_order))
            std::stable_sort(raw.cells.begin(), raw.cells.end(), column_order);
        // A date is no measurement: a number shown as a date or time is left out with the other cells.
        if (styles) mark_dates(raw, *styles);
        std::uint32_t width = raw.cells.empty() ? 0 : raw.cells.back().column + 1;
        sheet.columns.resize(width);
        std::size_t table_cells = 0;
        for (std::uint32_t c = 0; c < width; ++c)
            sheet.columns[c].letter = column_letter(c);
        TextPool texts;
        auto it = raw.cells.begin();
        while (it != raw.cells.end()) {
            const std::uint32_t c = it->column;
            ImportedColumn& column = sheet.columns[c];
            ColumnFill fill;
            const auto cells = static_cast<std::size_t>(
                std::find_if(it, raw.cells.end(), [c](const RawCell& cell) { return cell.column != c; }) - it);
            if (form == ImportedItems::Texts)
                column.items.reserve(cells);
            else if (form == ImportedItems::Values)
                column.values.reserve(cells);
            else
                column.cells.reserve(std::min(cells, max_cells));
            for (; it != raw.cells.end() && it->column == c; ++it) {
                steps.step(static_cast<std::size_t>(it - raw.cells.begin()));
                if (it->row < fill.next_row) continue;
                const RawCell& cell = *it;
                const auto text = [&] { return text_of(book, cell); };
                const bool is_text = cell.kind == RawCell::Kind::Text;
                if (form == ImportedItems::Cells)
                    fill_cell(column, fill, table_cells, cell.row, is_text, value_of(book, cell).has_value(),
                              texts.copy(text()));
                else if (form == ImportedItems::Texts)
                    fill_column(column, fill, cell.row, is_text, item_of(book, cell, texts), text);
                else
                    fill_column(column, fill, cell.row, is_text, value_of(book, cell), text);
            }
        }
        raw.cells = {};
        result.push_back(std::move(sheet));
    }
    return result;
}

// Rows of delimited text into the columns of one sheet, from libcsv's callbacks, cell by cell as they come. libcsv
// is C: nothing may be thrown through it, so a failure is kept and thrown again once the parser has handed the
// bytes back.
class DelimitedRows
{
public:
    DelimitedRows(ImportedSheet& sheet, ImportedItems form, Progress* progress, std::size_t lines,
                  double expected_cells)
        : sheet_(sheet), form_(form), progress_(progress), lines_(lines), expected_cells_(expected_cells)
    {
    }

    static void field(void* text, size_t size, void* self)
    {
        static_cast<DelimitedRows*>(self)->add_field(static_cast<const char*>(text), size);
    }
    static void row_end(int terminator, void* self) { static_cast<DelimitedRows*>(self)->end_row(terminator); }

    void rethrow_failure()
    {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    void add_field(const char* text, size_t size)
    {
        if (failure_) return;
        try {
            if (size > 0) add_cell(std::string_view(text, size));
        } catch (...) {
            failure_ = std::current_exception();
        }
        ++column_;
        in_row_ = true;
    }

    void add_cell(std::string_view bytes)
    {
        if (++cell_count_ > max_cells) refuse(QStringLiteral("فایل بیش از %1 خانهٔ پر دارد.").arg(max_cells));
        if (progress_ && (cell_count_ & 0x3FFF) == 0)
            progress_->check(
                std::min(1.0, read_share + (1.0 - read_share) * static_cast<double>(cell_count_) / expected_cells_));
        while (sheet_.columns.size() <= column_) {
            sheet_.columns.emplace_back();
            ImportedColumn& column = sheet_.columns.back();
            column.letter = column_letter(sheet_.columns.size() - 1);
            // Room for a value on every line spares the copies of a growing list, while the columns' room
            // together stays within the bound of cells.
            if (lines_ * sheet_.columns.size() <= max_cells) {
                if (form_ == ImportedItems::Texts)
                    column.items.reserve(lines_);
                else if (form_ == ImportedItems::Values)
                    column.values.reserve(lines_);
                else
                    column.cells.reserve(lines_);
            }
            fills_.emplace_back();
        }
        // Latin-1 is UTF-8 for ASCII, and much quicker to decode; the Arabic separators are not ASCII.
        const bool ascii = is_ascii_text(bytes);
        QString text =
            ascii ? texts_.ascii(bytes) : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        ImportedColumn& column = sheet_.columns[column_];
        const auto text_of_cell = [&text] { return text; };
        if (form_ == ImportedItems::Cells) {
            const bool reads =
                ascii ? parse_value(text).has_value() : parse_value(convert_arabic_separators(text)).has_value();
            fill_cell(column, fills_[column_], table_cells_, row_, true, reads, std::move(text));
            return;
        }
        if (form_ == ImportedItems::Values) {
            fill_column(column, fills_[column_], row_, true,
                        ascii ? parse_value(text) : parse_value(convert_arabic_separators(text)), text_of_cell);
            return;
        }
        std::optional<QString> item;
        if (ascii) {
            if (parse_value(text)) item = text;
        } else if (const QString converted = convert_arabic_separators(text); parse_value(converted)) {
            item = texts_.copy(converted);
        }
        fill_column(column, fills_[column_], row_, true, std::move(item), text_of_cell);
    }

    // Every line end outside quotes is reported, so that a blank line is a row too; the LF of a CR LF is no line
    // of its own.
    void end_row(int terminator)
    {
        const bool lf_of_crlf = !in_row_ && terminator == '\n' && previous_terminator_ == '\r';
        previous_terminator_ = terminator;
        in_row_ = false;
        column_ = 0;
        if (!lf_of_crlf) ++row_;
    }

    ImportedSheet& sheet_;
    ImportedItems form_;
    TextPool texts_; // the cells' texts share blocks: a million cells are a few hundred allocations
    std::vector<ColumnFill> fills_;
    Progress* progress_;
    std::size_t lines_;
    double expected_cells_;
    std::size_t cell_count_ = 0;
    std::size_t table_cells_ = 0;
    std::exception_ptr failure_;
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
    bool in_row_ = false;
    int previous_terminator_ = 0;
};

int no_white_space(unsigned char)
{
    return 0; // cells keep their spaces, as the grid's reading trims them itself
}

// The 1-based line of the first byte that is not UTF-8, or 0 when all are.
qsizetype first_invalid_utf8_line(QByteArrayView bytes)
{
    // Whole blocks of lines are decoded at once; only a block that fails is looked at line by line.
    constexpr qsizetype block = 1 << 20;
    qsizetype line = 1;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = std::min(bytes.size(), start + block);
        if (end < bytes.size()) {
            const qsizetype nl = bytes.indexOf('\n', end);
            end = nl < 0 ? bytes.size() : nl + 1;
        }
        const QByteArrayView part = bytes.sliced(start, end - start);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString scratch = decoder.decode(part);
        if (decoder.hasError()) {
            qsizetype line_start = 0;
            while (line_start < part.size()) {
                qsizetype nl = part.indexOf('\n', line_start);
                const qsizetype line_end = nl < 0 ? part.size() : nl + 1;
                QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                scratch = one.decode(part.sliced(line_start, line_end - line_start));
                if (one.hasError()) return line;
                ++line;
                line_start = line_end;
            }
            return line;
        }
        line += part.count('\n');
        start = end;
    }
    return 0;
}

bool is_ascii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text of a delimited file as UTF-8: UTF-8 as it is (a byte-order mark skipped), UTF-16 of either byte order
// when its byte-order mark begins it, otherwise code page 1256, which Excel writes for Persian.
struct DecodedText
{
    QByteArray utf8;
    bool from_windows_1256 = false;
};

DecodedText decode_delimited_text(const QByteArray& bytes)
{
    QByteArrayView text(bytes);
    const bool utf16_le = text.startsWith("\xFF\xFE");
    if (utf16_le || text.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(utf16_le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(text.sliced(2));
        if (decoder.hasError()) refuse(corrupt_text());
        return {decoded.toUtf8(), false};
    }
    const bool marked_utf8 = text.startsWith("\xEF\xBB\xBF");
    if (marked_utf8) text = text.sliced(3);
    if (is_ascii(text)) return {marked_utf8 ? text.toByteArray() : bytes, false};
    const qsizetype invalid_line = first_invalid_utf8_line(text);
    if (invalid_line == 0) return {marked_utf8 ? text.toByteArray() : bytes, false};
    // A byte-order mark says the text is UTF-8: such a file is damaged rather than in another code page.
    QStringDecoder windows_1256("windows-1256", QStringDecoder::Flag::Stateless);
    if (marked_utf8 || !windows_1256.isValid())
        refuse(QStringLiteral("متن فایل در سطر %1 با کدگذاری UTF-8 خوانا نیست.").arg(invalid_line));
    const QString decoded = windows_1256.decode(text);
    return {decoded.toUtf8(), true};
}

char choose_delimiter(QByteArrayView bytes)
{
    const auto line_end = std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\n' || c == '\r'; });
    const QByteArrayView first = bytes.first(line_end - bytes.begin());
    if (first.contains('\t')) return '\t';
    return first.count(';') > first.count(',') ? ';' : ',';
}

struct ZipDeleter
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

enum class WorkbookKind { Xlsx, Ods };

// Looks into the archive before liborcus inflates anything: refuses encrypted parts and parts that would inflate
// past the bound, and tells the two workbook kinds apart.
WorkbookKind check_archive(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) refuse(corrupt_text());
    std::unique_ptr<zip_t, ZipDeleter> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        refuse(corrupt_text());
    }
    bool xlsx = false;
    bool ods = false;
    std::uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0) refuse(corrupt_text());
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            refuse(QStringLiteral("فایل با گذرواژه محافظت شده است."));
        if (stat.valid & ZIP_STAT_SIZE) total += stat.size;
        if (total > static_cast<std::uint64_t>(max_inflated_bytes))
            refuse(QStringLiteral(
                       "محتوای فایل پس از باز شدن از %1 مگابایت بیشتر می‌شود.")
                       .arg(max_inflated_bytes / (1024 * 1024)));
        const std::string_view name = stat.name ? stat.name : "";
        if (name == "xl/workbook.xml") xlsx = true;
        if (name == "content.xml") ods = true;
    }
    if (xlsx) return WorkbookKind::Xlsx;
    if (ods) return WorkbookKind::Ods;
    refuse(QStringLiteral("این فایل صفحه‌گسترده نیست."));
}

// A copy of a workbook's package in memory whose parts can be read, replaced and added to; finish() gives the
// package's bytes, or nothing when it was not changed or the change failed (the original is read then).
class PackageCopy
{
public:
    explicit PackageCopy(const QByteArray& bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        // Closing the archive writes the rewritten one into this source, which is read back then. The source owns
        // its copy of the bytes (libzip frees it), as a buffer source that is written to must.
        void* data = std::malloc(static_cast<std::size_t>(bytes.size()));
        if (!data) throw std::bad_alloc(); // read without the copy, the sheets would seem empty
        std::memcpy(data, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        source_ = zip_source_buffer_create(data, static_cast<zip_uint64_t>(bytes.size()), 1, &error);
        if (!source_) {
            std::free(data);
            zip_error_fini(&error);
            return;
        }
        zip_source_keep(source_);
        archive_ = zip_open_from_source(source_, 0, &error);
        zip_error_fini(&error);
    }
    ~PackageCopy()
    {
        if (archive_) zip_discard(archive_);
        if (source_) zip_source_free(source_);
    }
    PackageCopy(const PackageCopy&) = delete;
    PackageCopy& operator=(const PackageCopy&) = delete;

    bool is_open() const { return archive_ != nullptr; }
    zip_int64_t count() const { return zip_get_num_entries(archive_, 0); }
    QString name(zip_int64_t index) const
    {
        const char* raw = zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0);
        return raw ? QString::fromUtf8(raw) : QString();
    }
    zip_int64_t find(const char* name) const { return zip_name_locate(archive_, name, 0); }

    // The part's bytes, or nothing when it cannot be read or is larger than `limit`.
    std::optional<QByteArray> read(zip_int64_t index, std::uint64_t limit) const
    {
        // A part replaced here is read as it now is.
        for (const auto& [replaced, bytes] : replaced_)
            if (replaced == index) return bytes;
        zip_stat_t stat;
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE) || stat.size > limit)
            return std::nullopt;
        QByteArray text(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (!file) return std::nullopt;
        const zip_int64_t read = zip_fread(file, text.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) return std::nullopt;
        return text;
    }
    // Replaces the part at `index`, or adds a part of that name when index is negative.
    void write(zip_int64_t index, const char* name, QByteArray bytes)
    {
        if (failed_) return;
        if (index >= 0) replaced_.emplace_back(index, bytes);
        parts_.push_back(std::move(bytes)); // the new parts must live until the archive is written
        zip_source_t* part =
            zip_source_buffer(archive_, parts_.back().constData(), static_cast<zip_uint64_t>(parts_.back().size()), 0);
        const zip_int64_t written =
            !part        ? -1
            : index >= 0 ? (zip_file_replace(archive_, static_cast<zip_uint64_t>(index), part, 0) == 0 ? index : -1)
                         : zip_file_add(archive_, name, part, 0);
        if (written < 0) {
            if (part) zip_source_free(part);
            failed_ = true;
            return;
        }
        // Only liborcus reads the copy, in memory: deflating a large sheet again would cost more than the reading.
        zip_set_file_compression(archive_, static_cast<zip_uint64_t>(written), ZIP_CM_STORE, 0);
    }
    std::optional<QByteArray> finish()
    {
        if (failed_ || parts_.empty()) return std::nullopt;
        const int closed = zip_close(archive_);
        if (closed != 0) return std::nullopt;
        archive_ = nullptr;
        QByteArray rewritten;
        zip_stat_t stat;
        if (zip_source_open(source_) == 0) {
            if (zip_source_stat(source_, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
                rewritten.resize(static_cast<qsizetype>(stat.size));
                if (zip_source_read(source_, rewritten.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
                    rewritten.clear();
            }
            zip_source_close(source_);
        }
        if (rewritten.isEmpty()) return std::nullopt;
        return rewritten;
    }

private:
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
    std::vector<QByteArray> parts_;
    std::vector<std::pair<zip_int64_t, QByteArray>> replaced_; // shares the bytes of parts_
    bool failed_ = false;
};

// liborcus resolves only relative relationship targets; some writers (openpyxl among them) give absolute ones such
// as "/xl/worksheets/sheet1.xml", whose parts liborcus then never reads: the sheets come out empty. Such targets
// are made relative to their relationship file's folder.
void make_targets_relative(PackageCopy& package)
{
    for (zip_int64_t i = 0; i < package.count(); ++i) {
        const QString name = package.name(i);
        const qsizetype rels_folder = name.lastIndexOf(QStringLiteral("_rels/"));
        if (!name.endsWith(QStringLiteral(".rels")) || rels_folder < 0) continue;
        std::optional<QByteArray> text = package.read(i, 16 * 1024 * 1024);
        // Targets are relative to the folder that holds the _rels folder.
        const QByteArray base = "Target=\"/" + name.left(rels_folder).toUtf8();
        if (!text || !text->contains(base)) continue;
        text->replace(base, "Target=\"");
        package.write(i, nullptr, std::move(*text));
    }
}

// liborcus 0.17 reads no inline string (<c t="inlineStr"><is>...</is></c>, as openpyxl and pandas write every
// text): such cells would come out empty. Each becomes a shared string (<c t="s"><v>index</v></c>) whose item is
// the inline string's own rich text, moved to the end of the shared strings, which are made when there are none.
// Only the unprefixed elements that these writers use are recognised.
void make_inline_strings_shared(PackageCopy& package)
{
    const zip_int64_t existing = package.find("xl/sharedStrings.xml");
    std::optional<QByteArray> shared =
        existing >= 0 ? package.read(existing, std::uint64_t(max_inflated_bytes)) : QByteArray();
    if (!shared) return;
    const qsizetype first_index = shared->count("<si>") + shared->count("<si ");
    QByteArray items;
    qsizetype next_index = first_index;
    for (zip_int64_t i = 0; i < package.count(); ++i) {
        const QString name = package.name(i);
        if (!name.startsWith(QStringLiteral("xl/worksheets/")) || !name.endsWith(QStringLiteral(".xml"))) continue;
        std::optional<QByteArray> sheet = package.read(i, std::uint64_t(max_inflated_bytes));
        if (!sheet || !sheet->contains("inlineStr")) continue;
        QByteArray out;
        out.reserve(sheet->size());
        qsizetype copied = 0;
        for (qsizetype type = sheet->indexOf("t=\"inlineStr\""); type >= 0;
             type = sheet->indexOf("t=\"inlineStr\"", type + 1)) {
            const qsizetype tag_start = sheet->lastIndexOf('<', type);
            const qsizetype tag_end = sheet->indexOf('>', type);
            if (tag_start < 0 || !QByteArrayView(*sheet).sliced(tag_start).startsWith("<c ") ||
                sheet->lastIndexOf('>', type) > tag_start)
                continue;
            const qsizetype is_open = sheet->indexOf("<is>", tag_end);
            const qsizetype cell_end = sheet->indexOf("</c>", tag_end);
            const qsizetype is_close = sheet->indexOf("</is>", is_open);
            if (type < copied || tag_end < 0 || sheet->at(tag_end - 1) == '/' || is_open < 0 || cell_end < 0 ||
                is_close < 0 || is_close > cell_end)
                continue;
            out += QByteArrayView(*sheet).sliced(copied, type - copied);
            out += "t=\"s\"";
            out += QByteArrayView(*sheet).sliced(type + 13, is_open - type - 13);
            out += "<v>" + QByteArray::number(next_index++) + "</v>";
            items += "<si>";
            items += QByteArrayView(*sheet).sliced(is_open + 4, is_close - is_open - 4);
            items += "</si>";
            copied = is_close + 5;
        }
        if (copied == 0) continue;
        out += QByteArrayView(*sheet).sliced(copied);
        package.write(i, nullptr, std::move(out));
    }
    if (next_index == first_index) return;
    if (existing >= 0) {
        const qsizetype end = shared->lastIndexOf("</sst>");
        if (end < 0) return;
        shared->insert(end, items);
        package.write(existing, nullptr, std::move(*shared));
        return;
    }
    // A new shared strings part, named in the workbook's relationships (first, so that it is read before the
    // sheets that refer to it) and in the content types.
    const zip_int64_t rels_index = package.find("xl/_rels/workbook.xml.rels");
    const zip_int64_t types_index = package.find("[Content_Types].xml");
    std::optional<QByteArray> rels = rels_index >= 0 ? package.read(rels_index, 16 * 1024 * 1024) : std::nullopt;
    std::optional<QByteArray> types = types_index >= 0 ? package.read(types_index, 16 * 1024 * 1024) : std::nullopt;
    if (!rels || !types) return;
    const qsizetype rels_open = rels->indexOf("<Relationships");
    const qsizetype rels_body = rels_open < 0 ? -1 : rels->indexOf('>', rels_open);
    const qsizetype types_end = types->lastIndexOf("</Types>");
    if (rels_body < 0 || types_end < 0) return;
    rels->insert(rels_body + 1, "<Relationship Id=\"rIdInlineStrings\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                "sharedStrings\" Target=\"sharedStrings.xml\"/>");
    types->insert(types_end, "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                             "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>");
    package.write(rels_index, nullptr, std::move(*rels));
    package.write(types_index, nullptr, std::move(*types));
    package.write(-1, "xl/sharedStrings.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst "
                  "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                      items + "</sst>");
}

// liborcus 0.17 reads an OpenDocument cell's value only for the value types float, string, date and boolean: a
// percentage or a currency amount (a float with a sign in its format) comes out empty, and a formula whose result
// is a text loses it. Percentages and currency become floats; the formulas are dropped, so that every formula
// cell is read as the value LibreOffice stored for it (an error value is then its text, such as "#DIV/0!").
void make_values_plain(PackageCopy& package)
{
    const zip_int64_t index = package.find("content.xml");
    std::optional<QByteArray> content =
        index >= 0 ? package.read(index, std::uint64_t(max_inflated_bytes)) : std::nullopt;
    if (!content) return;
    bool changed = false;
    for (const char* type : {"office:value-type=\"percentage\"", "office:value-type=\"currency\""}) {
        if (!content->contains(type)) continue;
        content->replace(type, "office:value-type=\"float\"");
        changed = true;
    }
    constexpr QByteArrayView formula = " table:formula=\"";
    QByteArray out;
    qsizetype copied = 0;
    for (qsizetype at = content->indexOf(formula); at >= 0; at = content->indexOf(formula, at + 1)) {
        const qsizetype end = content->indexOf('"', at + formula.size());
        if (at < copied || end < 0) continue;
        if (out.isEmpty()) out.reserve(content->size());
        out += QByteArrayView(*content).sliced(copied, at - copied);
        copied = end + 1;
    }
    if (copied > 0) {
        out += QByteArrayView(*content).sliced(copied);
        content->swap(out);
        changed = true;
    }
    if (changed) package.write(index, nullptr, std::move(*content));
}

// The workbook with the constructs liborcus misses rewritten into ones it reads, in a copy in memory; the bytes
// themselves when there is nothing to rewrite.
QByteArray normalised_workbook(const QByteArray& bytes, WorkbookKind kind)
{
    PackageCopy package(bytes);
    if (!package.is_open()) return bytes;
    if (kind == WorkbookKind::Ods) {
        make_values_plain(package);
    } else {
        make_targets_relative(package);
        make_inline_strings_shared(package);
    }
    std::optional<QByteArray> rewritten = package.finish();
    return rewritten ? *rewritten : bytes;
}

bool starts_with(const QByteArray& bytes, std::string_view magic)
{
    return bytes.startsWith(QByteArrayView(magic.data(), static_cast<qsizetype>(magic.size())));
}

constexpr std::string_view zip_magic{"PK\x03\x04", 4};
constexpr std::string_view compound_file_magic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

} // namespace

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

bool is_spreadsheet_file(const QString& path)
{
    // A pipe would block the opening for ever, a device may never end: only a regular file is looked into.
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(8);
        if (starts_with(head, zip_magic) || starts_with(head, compound_file_magic)) return true;
    }
    return has_spreadsheet_extension(path);
}

bool has_spreadsheet_extension(const QString& path)
{
    static const QStringList extensions{QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("csv"),
                                        QStringLiteral("tsv"), QStringLiteral("txt")};
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

std::vector<ImportedSheet> read_delimited_text(const QByteArray& bytes, const QString& name, Progress* progress,
                                               ImportedItems form, char delimiter)
{
    const DecodedText decoded = decode_delimited_text(bytes);
    const QByteArrayView text(decoded.utf8);
    std::vector<ImportedSheet> sheets(1);
    ImportedSheet& sheet = sheets.front();
    sheet.name = name;
    const auto lines = static_cast<std::size_t>(std::max(text.count('\n'), text.count('\r'))) + 1;
    DelimitedRows rows(sheet, form, progress, lines, std::max(1.0, static_cast<double>(text.size()) / 8));
    csv_parser parser;
    if (csv_init(&parser, CSV_REPALL_NL) != 0) throw std::bad_alloc();
    const std::unique_ptr<csv_parser, void (*)(csv_parser*)> freeing(&parser, csv_free);
    csv_set_delim(&parser, static_cast<unsigned char>(delimiter != 0 ? delimiter : choose_delimiter(text)));
    csv_set_quote(&parser, '"');
    csv_set_space_func(&parser, no_white_space);
    // The bytes go in pieces, so that a failure in a row (too many cells, a cancel) ends the reading soon after.
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype start = 0; start < text.size(); start += piece) {
        const auto size = static_cast<size_t>(std::min(piece, text.size() - start));
        const size_t parsed =
            csv_parse(&parser, text.data() + start, size, DelimitedRows::field, DelimitedRows::row_end, &rows);
        rows.rethrow_failure();
        if (parsed != size) throw std::bad_alloc(); // not strict: libcsv fails only when its buffer cannot grow
    }
    csv_fini(&parser, DelimitedRows::field, DelimitedRows::row_end, &rows);
    rows.rethrow_failure();
    if (decoded.from_windows_1256) sheet.notice = QStringLiteral("متن فایل با کدگذاری Windows-1256 خوانده شد.");
    return sheets;
}

std::vector<ImportedSheet> read_spreadsheet_file(const QString& path, Progress* progress, ImportedItems form)
{
    const QFileInfo info(path);
    if (info.exists() && info.size() > max_text_file_bytes)
        refuse(QStringLiteral("فایل بزرگ‌تر از %1 مگابایت است.")
                   .arg(max_text_file_bytes / (1024 * 1024)));
    const QByteArray bytes = read_whole_file(path, max_load_size, progress, read_share);
    if (starts_with(bytes, compound_file_magic))
        refuse(QStringLiteral("فایل با گذرواژه محافظت شده یا در قالب قدیمی xls است."));
    if (!starts_with(bytes, zip_magic)) {
        const QString suffix = info.suffix().toLower();
        if (suffix == QStringLiteral("xlsx") || suffix == QStringLiteral("ods"))
            refuse(QStringLiteral("این فایل صفحه‌گسترده نیست."));
        return read_delimited_text(bytes, info.completeBaseName(), progress, form);
    }
    const WorkbookKind kind = check_archive(bytes);
    const QByteArray workbook = normalised_workbook(bytes, kind);
    RawWorkbook book;
    book.progress = progress;
    // A packed workbook holds a number cell in six to eight bytes.
    book.expected_cells = std::max(1.0, static_cast<double>(bytes.size()) / 6);
    Factory factory(book);
    parse_or_refuse([&] {
        const std::string_view stream(workbook.constData(), static_cast<size_t>(workbook.size()));
        if (kind == WorkbookKind::Xlsx) {
            orcus::orcus_xlsx filter(&factory);
            filter.read_stream(stream);
        } else {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(stream);
        }
    });
    // An OpenDocument file marks its dates and times in the cells themselves; its styles number their formats
    // differently and are not looked at.
    return arrange(book, form, kind == WorkbookKind::Xlsx ? &factory.styles() : nullptr);
}

} // namespace da
