/*
 * Turns liborcus' import callbacks for an Office Open XML or OpenDocument package into a
 * RawWorkbook: the cells of each sheet, every text in one shared block, and which cell formats
 * show dates. read_raw_workbook builds a Factory, which gives liborcus its SharedStrings, Styles,
 * A1Resolver and one Sheet per appended sheet, and each Sheet's Formula writes into the same book.
 * Positions past the sheet limits, overlong texts and other standard exceptions from liborcus end
 * the read through refuse. Date formats are gathered as styles are committed and copied into the
 * book only after the whole parse, since the styles may come after the sheets.
 */
#include "import/orcus_receiver.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <optional>

namespace da {

namespace ss = orcus::spreadsheet;

namespace {

// Runs a liborcus parse: whatever liborcus throws means a damaged file, except our own refusals and running out of
// memory, which says nothing about the file.
template <typename Parse> void parse_or_refuse(Parse parse)
{
    // Handlers are tried in order, so the two rethrown kinds must stay above the std::exception
    // handler (std::bad_alloc derives from it), or they would become the damaged-file refusal.
    try {
        parse();
    } catch (const SpreadsheetError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // An exception that does not derive from std::exception is not caught here and passes
        // through unchanged.
        refuse(spreadsheet_damaged_text());
    }
}

// The parts of liborcus' import interface that carry cell contents; styles, views and the rest are not asked for.
class SharedStrings : public ss::iface::import_shared_strings
{
public:
    explicit SharedStrings(RawWorkbook& book) : book_(book) {}
    // Both calls store the text in the book's block and return its position there, so the index
    // liborcus later passes to Sheet::set_string is directly a book text index.
    size_t append(std::string_view s) override { return book_.add_string(s); }
    size_t add(std::string_view s) override { return book_.add_string(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override
    {
        // The pieces of one rich-text string are held to four times the cell text limit while they
        // gather; add_string then checks the joined text like any other.
        if (segments_.size() + s.size() > 4 * max_cell_text) refuse(long_cell_text(max_cell_text));
        segments_.append(s);
    }
    size_t commit_segments() override
    {
        const auto index = book_.add_string(segments_);
        // Cleared so the next rich-text string starts from nothing.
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
    // For example "yyyy-mm-dd" is a date at its first y, "[h]:mm" by its bracket, while "General",
    // "[Red]0.00" and "\"d\"0" are not: the bracket holds letters other than h, m and s, and the
    // quoted d is skipped.
    for (std::size_t i = 0; i < code.size(); ++i) {
        // OR-ing 0x20 turns an upper-case ASCII letter into its lower case, so 'D' and 'M' count
        // like 'd' and 'm'.
        const char c = static_cast<char>(code[i] | 0x20);
        switch (code[i]) {
        case '"':
            // An unclosed quote makes find return npos; clamping it to the size ends the loop
            // instead of leaving i out of range.
            i = std::min(code.find('"', i + 1), code.size());
            continue;
        case '\\':
        case '_':
        case '*':
            // The character after a backslash, underscore or asterisk is literal or padding, not a
            // format letter, so it is stepped over.
            ++i;
            continue;
        case '[': {
            // An unclosed bracket runs to the end of the code. "[mm]" counts as elapsed time;
            // "[$-409]" does not because of its other characters; "[]" is empty and does not
            // count.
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
    // Any id outside these ranges, including 0, does not count as a date here.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// The parts of the styles that matter here: which cell formats show a number as a date or a time. liborcus also
// needs the styles to be taken for an OpenDocument file to read at all.
class Styles : public ss::iface::import_styles
{
public:
    // Indexed by the xf index that commit_cell_xf returns, which is what shows_date looks up.
    const std::vector<bool>& date_formats() const { return date_xfs_; }

    void set_number_format_identifier(size_t id) override { format_id_ = id; }
    void set_number_format_code(std::string_view s) override { format_code_ = s; }
    size_t commit_number_format() override
    {
        // Only the id of a format whose code reads as a date is kept; the returned index is a
        // running count of committed formats.
        if (is_date_format_code(format_code_)) date_format_ids_.push_back(format_id_);
        format_code_.clear();
        return committed_formats_++;
    }
    void set_xf_number_format(size_t index) override { xf_format_ = index; }
    size_t commit_cell_xf() override
    {
        // An xf shows a date if its number format id is a built-in date id or one of the custom
        // ids recorded so far; only number formats committed before this xf are looked at.
        const bool date =
            is_builtin_date_format(xf_format_) ||
            std::find(date_format_ids_.begin(), date_format_ids_.end(), xf_format_) != date_format_ids_.end();
        date_xfs_.push_back(date);
        // Reset so an xf that sets no number format counts as format 0 rather than taking the
        // previous xf's.
        xf_format_ = 0;
        return date_xfs_.size() - 1;
    }
    size_t commit_cell_style_xf() override
    {
        // Style xfs and differential formats are not recorded, but the reset keeps a number format
        // set for them out of the next cell xf.
        xf_format_ = 0;
        return style_xfs_++;
    }
    size_t commit_dxf() override
    {
        xf_format_ = 0;
        return dxfs_++;
    }

    // The rest is taken and dropped; each commit returns a running count, so every entry gets its
    // own index.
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

// Gathers one formula cell between set_position and commit; the formula's text is dropped and only
// the kind of its result is kept.
class Formula : public ss::iface::import_formula
{
public:
    Formula(RawWorkbook& book, std::size_t sheet) : book_(book), sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        // A formula is without a result until one is given.
        cell_ = RawCell{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), 0, 0, RawCell::Kind::Formula};
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override
    {
        cell_.kind = RawCell::Kind::Text;
        // A text result becomes a Text cell with a new string of its own in the book.
        cell_.text = book_.add_string(value);
    }
    void set_result_value(double value) override
    {
        // A formula stored without its value (openpyxl writes them so) comes as NaN: no value was ever computed.
        if (std::isnan(value)) return;
        // An infinite result is kept as a cell without a number, like a boolean or empty result.
        cell_.kind = std::isfinite(value) ? RawCell::Kind::Number : RawCell::Kind::Other;
        cell_.number = book_.exact_numbers.resolve(value);
    }
    void set_result_bool(bool) override { cell_.kind = RawCell::Kind::Other; }
    void set_result_empty() override { cell_.kind = RawCell::Kind::Other; }
    // Adds the cell as it stands, so set_position must come first for each formula, or the
    // previous formula's cell is taken again.
    void commit() override { book_.add(sheet_, cell_); }

private:
    RawWorkbook& book_;
    std::size_t sheet_;
    RawCell cell_;
};

// Receives one sheet's cells; every value goes through add, which drops negative positions and
// checks the rest against the sheet limits.
class Sheet : public ss::iface::import_sheet
{
public:
    Sheet(RawWorkbook& book, std::size_t index) : book_(book), index_(index), formula_(book, index) {}
    ss::iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        // An empty text makes no cell at all.
        if (s.empty()) return;
        add(row, col, RawCell::Kind::Text, 0, book_.add_string(s));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override
    {
        // A number the workbook's rewrite gave as a string of its own is that number.
        if (const std::optional<double> number = book_.exact_numbers.number_string(sindex))
            add(row, col, RawCell::Kind::Number, *number, 0);
        else
            add(row, col, RawCell::Kind::Text, 0, static_cast<std::uint32_t>(sindex));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        add(row, col, std::isfinite(value) ? RawCell::Kind::Number : RawCell::Kind::Other,
            book_.exact_numbers.resolve(value), 0);
    }
    // Booleans and date-times take their place as cells of no number and no text, so they are left
    // out rather than read as values.
    void set_bool(ss::row_t row, ss::col_t col, bool) override { add(row, col, RawCell::Kind::Other, 0, 0); }
    void set_date_time(ss::row_t row, ss::col_t col, int, int, int, int, int, double) override
    {
        add(row, col, RawCell::Kind::Other, 0, 0);
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override { set_format(row, col, row, col, xf); }
    void set_format(ss::row_t row_start, ss::col_t col_start, ss::row_t row_end, ss::col_t col_end, size_t xf) override
    {
        // Format 0 is the default, and mark_dates takes 0 for a cell in no range, so such ranges
        // are not stored; reversed or negative ranges are dropped too.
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
        // A cell beyond Excel's own sheet is no cell any program wrote; its column would cost memory for every
        // column before it.
        if (col >= ss::col_t(sheet_columns)) refuse(past_last_column_text(sheet_columns));
        // A row past the limit refuses the file as damaged, whereas a column past the limit gets
        // its own text.
        if (row >= ss::row_t(sheet_rows)) refuse(spreadsheet_damaged_text());
        book_.add(index_,
                  RawCell{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), number, text, kind});
    }

    RawWorkbook& book_;
    std::size_t index_;
    Formula formula_;
};

// Cell references in A1 form ("B12", "$B$12"), as the workbook's sheet parts give the position of each cell.
class A1Resolver : public ss::iface::import_reference_resolver
{
public:
    // Example "$B$12": the dollar is skipped, B gives column 2, the next dollar is skipped, 12
    // gives row 12, returned zero-based as column 1, row 11. Each loop stops once its value passes
    // the limit, so the long cannot overflow.
    ss::src_address_t resolve_address(std::string_view address) override
    {
        ss::src_address_t result{0, 0, 0};
        std::size_t i = 0;
        if (i < address.size() && address[i] == '$') ++i;
        long column = 0;
        for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z' && column <= long(sheet_columns); ++i)
            column = column * 26 + (address[i] - 'A' + 1);
        if (i < address.size() && address[i] == '$') ++i;
        long row = 0;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9' && row <= long(sheet_rows); ++i)
            row = row * 10 + (address[i] - '0');
        // Beyond XFD1048576 is beyond Excel's own sheet.
        if (column > long(sheet_columns)) refuse(past_last_column_text(sheet_columns));
        // A leftover character (a lower-case letter, a second colon, a space) leaves i short of
        // the end and refuses the file, as does a missing column or row.
        if (column == 0 || row == 0 || row > long(sheet_rows) || i != address.size())
            refuse(spreadsheet_damaged_text());
        result.column = static_cast<ss::col_t>(column - 1);
        result.row = static_cast<ss::row_t>(row - 1);
        return result;
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        // Split at the first colon; a lone address gives a one-cell range, and "A1:B2:C3" fails in
        // resolve_address on its second part.
        const auto colon = range.find(':');
        if (colon == std::string_view::npos) {
            const auto one = resolve_address(range);
            return {one, one};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

// sheets_ and book_.sheets grow together, so index i names the same sheet in both; get_sheet by
// name relies on that.
class Factory : public ss::iface::import_factory
{
public:
    explicit Factory(RawWorkbook& book) : book_(book), strings_(book) {}
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_styles* get_styles() override { return &styles_; }
    const Styles& styles() const { return styles_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override
    {
        // One resolver serves every formula context, since all of them are read in A1 form here.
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
        // Linear search; with duplicate names the first sheet wins.
        const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        for (std::size_t i = 0; i < book_.sheets.size(); ++i)
            if (book_.sheets[i].name == wanted) return sheets_[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override
    {
        // An index out of range gives nullptr rather than a sheet.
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

} // namespace

void read_raw_workbook(const QByteArray& package, WorkbookKind kind, RawWorkbook& book)
{
    // The factory lives outside the parse so its styles can still be read once liborcus has
    // returned.
    Factory factory(book);
    parse_or_refuse([&] {
        // A view of the package's bytes, which stay alive for the whole parse.
        const std::string_view stream(package.constData(), static_cast<size_t>(package.size()));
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
    if (kind == WorkbookKind::Xlsx) book.date_formats = factory.styles().date_formats();
}

} // namespace da
