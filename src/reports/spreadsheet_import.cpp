#include "reports/spreadsheet_import.h"

#include "reports/atomic_file.h"
#include "values/number_forms.h"
#include "values/paste_pieces.h"
#include "values/persian_letters.h"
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
#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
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

// Excel's own limits: a sheet's rows and columns (XFD), and a cell's text.
constexpr std::uint32_t sheet_rows = 1'048'576;
constexpr std::uint32_t sheet_columns = 16'384;
constexpr std::size_t max_cell_text = 32'767;

[[noreturn]] void refuse_long_text()
{
    refuse(
        QStringLiteral("خانه‌ای از فایل بیش از %1 نویسه متن دارد.").arg(max_cell_text));
}

// Whether UTF-8 text holds more characters than a cell may; a character takes one to four bytes.
bool is_too_long_text(std::string_view text)
{
    if (text.size() <= max_cell_text) return false;
    if (text.size() > 4 * max_cell_text) return true;
    const auto characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    return characters > max_cell_text;
}

// A cell's text as a value: imported files hold measurements, so a text that reads as NaN or an infinity is no
// value (typed entries read it, the file's cell is left out).
std::optional<double> finite_value(QStringView text)
{
    const std::optional<double> value = parse_value(text);
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

// A stored number's text read whole as a plain finite number; nothing for other texts (1e999, abc), of which
// liborcus would read some prefix.
std::optional<double> plain_finite_number(std::string_view text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc() && stop == end && std::isfinite(value)) return value;
    return std::nullopt;
}

// liborcus reads a number's text by gathering its digits in a double and dividing by a power of ten: exact for
// at most 15 digits without an exponent, a unit in the last place off for about a fifth of the 17-digit texts
// that LibreOffice, openpyxl and pandas write.
bool liborcus_reads_exactly(std::string_view text)
{
    std::size_t digits = 0;
    bool point = false;
    for (std::size_t i = text.starts_with('-') ? 1 : 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0 && digits <= 15;
}

// Numbers liborcus would not read exactly, given to it as stand-ins: integers from 2^52 on, which it reads exactly
// and which no text of 15 digits reaches. A stand-in read back gives the number the file holds.
class ExactNumbers
{
public:
    QByteArray stand_in(double value)
    {
        values_.push_back(value);
        return QByteArray::number(static_cast<qint64>(values_.size() - 1) + (qint64(1) << 52));
    }
    double resolve(double read) const
    {
        constexpr double base = 4503599627370496.0; // 2^52
        if (read < base || read >= 2 * base) return read;
        const auto index = static_cast<std::size_t>(read - base);
        return index < values_.size() ? values_[index] : read;
    }

private:
    std::vector<double> values_;
};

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

    void add(std::size_t sheet, RawCell cell)
    {
        if (++cell_count > max_cells) refuse(QStringLiteral("فایل بیش از %1 خانهٔ پر دارد.").arg(max_cells));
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
        if (is_too_long_text(text)) refuse_long_text();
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
    void append_segment(std::string_view s) override
    {
        if (segments_.size() + s.size() > 4 * max_cell_text) refuse_long_text();
        segments_.append(s);
    }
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
        cell_ = RawCell{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col), 0, 0, RawCell::Kind::Other};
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
        cell_.kind = std::isfinite(value) ? RawCell::Kind::Number : RawCell::Kind::Other;
        cell_.number = book_.exact_numbers.resolve(value);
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
        add(row, col, std::isfinite(value) ? RawCell::Kind::Number : RawCell::Kind::Other,
            book_.exact_numbers.resolve(value), 0);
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
        // A cell beyond Excel's own sheet is no cell any program wrote; its column would cost memory for every
        // column before it.
        if (row >= ss::row_t(sheet_rows) || col >= ss::col_t(sheet_columns)) refuse(corrupt_text());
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
        if (column == 0 || row == 0 || column > long(sheet_columns) || row > long(sheet_rows) || i != address.size())
            throw SpreadsheetError(corrupt_text().toStdString());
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
    }
    fill.next_row = row + 1;
}

// Puts one cell's text into its column, for a file read for its cells: the header as fill_column takes it, then
// every row's text, blank rows included. `reads` says whether the cell reads as a value. `table_cells` counts the
// cells of the sheet's columns, blank ones included, which a few cells far apart must not make huge.
void fill_cell(ImportedColumn& column, ColumnFill& fill, std::size_t& table_cells, std::uint32_t row, bool is_text,
               bool reads, QString text, double number = std::numeric_limits<double>::quiet_NaN())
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
    if (!std::isnan(number) || !column.cell_numbers.empty()) {
        column.cell_numbers.resize(column.cells.size() - 1, std::numeric_limits<double>::quiet_NaN());
        column.cell_numbers.push_back(number);
    }
    fill.next_row = row + 1;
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

std::vector<ImportedSheet> arrange(RawWorkbook& book, ImportedItems form, const Styles* styles = nullptr)
{
    std::vector<ImportedSheet> result;
    for (RawSheet& raw : book.sheets) {
        ProgressSteps steps(book.progress, raw.cells.size(), arrange_start, 1.0);
        ImportedSheet sheet;
        sheet.name = raw.name;
        // A date is no measurement: a number shown as a date or time is left out with the other cells.
        if (styles) mark_dates(raw, *styles);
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
                fill_cell(column, fill, table_cells, cell.row, false, true, QString(), cell.number);
            else if (form == ImportedItems::Cells)
                fill_cell(column, fill, table_cells, cell.row, is_text, value_of(book, cell).has_value(),
                          pooled_text_of(book, cell, texts));
            else if (form == ImportedItems::Texts)
                fill_column(column, fill, cell.row, is_text, item_of(book, cell, texts), text);
            else
                fill_column(column, fill, cell.row, is_text, value_of(book, cell), text);
        }
        raw.cells = {};
        result.push_back(std::move(sheet));
    }
    return result;
}

// The most characters of a number whose thousands are grouped: more than a double's digits can tell apart.
constexpr std::size_t longest_grouped_number = 64;

// A number whose thousands are grouped by commas, as Excel saves a number it shows so: a sign, one to three digits,
// then groups of a comma and three digits, and a fraction ("12,500,000", "-1,234.5"). Nothing for any other text:
// "1,5", "12,50" and "1,2345" are no numbers.
std::optional<double> grouped_number(std::string_view text)
{
    if (text.size() > longest_grouped_number) return std::nullopt;
    std::size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    const std::size_t lead = digits();
    if (lead == 0 || lead > 3) return std::nullopt;
    std::size_t groups = 0;
    while (i < text.size() && text[i] == ',') {
        ++i;
        if (digits() != 3) return std::nullopt;
        ++groups;
    }
    if (groups == 0) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    char plain[longest_grouped_number];
    std::size_t size = 0;
    for (char c : text)
        if (c != ',') plain[size++] = c;
    return parse_plain_number(std::string_view(plain, size));
}

// The text without its commas.
std::string without_commas(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != ',') plain += c;
    return plain;
}

// Rows of delimited text into the columns of one sheet, from libcsv's callbacks, cell by cell as they come. libcsv
// is C: nothing may be thrown through it, so a failure is kept and thrown again once the parser has handed the
// bytes back.
class DelimitedRows
{
public:
    // `grouped_thousands`: whether a number may have its thousands grouped by commas.
    DelimitedRows(ImportedSheet& sheet, ImportedItems form, Progress* progress, std::size_t lines,
                  double expected_cells, bool grouped_thousands)
        : sheet_(sheet), form_(form), progress_(progress), lines_(lines), expected_cells_(expected_cells),
          grouped_thousands_(grouped_thousands)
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
        // Each column of a row costs a column of the sheet: a row longer than Excel's is refused before it costs
        // more than Excel's widest sheet.
        if (column_ >= sheet_columns) refuse(QStringLiteral("سطری از فایل بیش از %1 خانه دارد.").arg(sheet_columns));
        if (is_too_long_text(bytes)) refuse_long_text();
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
        ImportedColumn& column = sheet_.columns[column_];
        ColumnFill& fill = fills_[column_];
        // Latin-1 is UTF-8 for ASCII, and much quicker to decode; the Arabic separators are not ASCII. Most cells of
        // a large file are plain numbers, read from their bytes without a text of their own.
        const bool ascii = is_ascii_text(bytes);
        if (ascii) {
            std::optional<double> number = parse_plain_number(bytes);
            bool grouped = false;
            if (!number && grouped_thousands_) {
                number = grouped_number(bytes);
                grouped = number.has_value();
            }
            if (number && std::isfinite(*number)) {
                const auto text_of_cell = [&] { return texts_.ascii(bytes); };
                // The first row's number keeps its text, which names its column when the row is a header.
                if (form_ == ImportedItems::Cells)
                    fill_cell(column, fill, table_cells_, row_, true, true, row_ == 0 ? text_of_cell() : QString(),
                              *number);
                else if (form_ == ImportedItems::Values)
                    fill_column(column, fill, row_, true, number, text_of_cell);
                else
                    fill_column(column, fill, row_, true,
                                std::optional<QString>(grouped ? texts_.ascii(without_commas(bytes)) : text_of_cell()),
                                text_of_cell);
                return;
            }
        }
        QString text =
            ascii ? texts_.ascii(bytes) : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        const auto text_of_cell = [&text] { return text; };
        if (form_ == ImportedItems::Cells) {
            const bool reads =
                ascii ? finite_value(text).has_value() : finite_value(convert_arabic_separators(text)).has_value();
            fill_cell(column, fill, table_cells_, row_, true, reads, std::move(text));
            return;
        }
        if (form_ == ImportedItems::Values) {
            fill_column(column, fill, row_, true,
                        ascii ? finite_value(text) : finite_value(convert_arabic_separators(text)), text_of_cell);
            return;
        }
        std::optional<QString> item;
        if (ascii) {
            if (finite_value(text)) item = text;
        } else if (const QString converted = convert_arabic_separators(text); finite_value(converted)) {
            item = texts_.copy(converted);
        }
        fill_column(column, fill, row_, true, std::move(item), text_of_cell);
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
    bool grouped_thousands_;
};

int no_white_space(unsigned char)
{
    return 0; // cells keep their spaces, as the grid's reading trims them itself
}

bool is_ascii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// How far a text is UTF-8: the 1-based line of the first byte that is not (0 when all are), and whether a line
// that holds other than ASCII is UTF-8 throughout.
struct Utf8Lines
{
    qsizetype first_invalid = 0;
    bool valid_beyond_ascii = false;
};

Utf8Lines check_utf8_lines(QByteArrayView bytes)
{
    std::vector<QChar> scratch;
    const auto decodes = [&scratch](QByteArrayView part) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        scratch.resize(static_cast<std::size_t>(part.size()) + 1);
        decoder.appendToBuffer(scratch.data(), part);
        return !decoder.hasError();
    };
    // Whole blocks of lines are decoded at once; only a block that fails is looked at line by line.
    constexpr qsizetype block = 1 << 20;
    Utf8Lines found;
    qsizetype line = 1;
    qsizetype start = 0;
    while (start < bytes.size() && !(found.first_invalid != 0 && found.valid_beyond_ascii)) {
        qsizetype end = std::min(bytes.size(), start + block);
        if (end < bytes.size()) {
            const qsizetype nl = bytes.indexOf('\n', end);
            end = nl < 0 ? bytes.size() : nl + 1;
        }
        const QByteArrayView part = bytes.sliced(start, end - start);
        start = end;
        if (decodes(part)) {
            found.valid_beyond_ascii = found.valid_beyond_ascii || !is_ascii(part);
            line += part.count('\n');
            continue;
        }
        for (qsizetype line_start = 0; line_start < part.size(); ++line) {
            const qsizetype nl = part.indexOf('\n', line_start);
            const qsizetype line_end = nl < 0 ? part.size() : nl + 1;
            const QByteArrayView text = part.sliced(line_start, line_end - line_start);
            line_start = line_end;
            if (is_ascii(text)) continue;
            if (decodes(text))
                found.valid_beyond_ascii = true;
            else if (found.first_invalid == 0)
                found.first_invalid = line;
        }
    }
    return found;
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
    const Utf8Lines utf8 = check_utf8_lines(text);
    if (utf8.first_invalid == 0) return {marked_utf8 ? text.toByteArray() : bytes, false};
    // A byte-order mark says the text is UTF-8, and so does a line of UTF-8 beyond ASCII (code page 1256 makes
    // no such line of Persian words): such a file is damaged rather than in another code page.
    QStringDecoder windows_1256("windows-1256", QStringDecoder::Flag::Stateless);
    if (marked_utf8 || utf8.valid_beyond_ascii || !windows_1256.isValid())
        refuse(QStringLiteral("متن فایل در سطر %1 با کدگذاری UTF-8 خوانا نیست.").arg(utf8.first_invalid));
    // The code page has no Persian yeh: its files hold the Arabic yeh (and kaf) for the Persian letters.
    return {with_persian_letters(windows_1256.decode(text)).toUtf8(), true};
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
    // Every part inflates whole and passes its CRC, or the file is damaged; the parts that are read whole before
    // liborcus sees them (the sheets, the shared strings, the OpenDocument content) are checked then.
    std::vector<char> scratch(64 * 1024);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw_name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        const std::string_view name = raw_name ? raw_name : "";
        const bool read_later =
            xlsx ? (name.starts_with("xl/worksheets/") && name.ends_with(".xml")) || name == "xl/sharedStrings.xml"
                 : name == "content.xml";
        if (read_later || name.ends_with("/")) continue;
        zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!file) refuse(corrupt_text());
        zip_int64_t read = 0;
        while ((read = zip_fread(file, scratch.data(), scratch.size())) > 0) {
        }
        zip_fclose(file);
        if (read < 0) refuse(corrupt_text());
    }
    if (xlsx) return WorkbookKind::Xlsx;
    if (ods) return WorkbookKind::Ods;
    refuse(QStringLiteral("این فایل صفحه‌گسترده نیست."));
}

// The bytes a package is read from and written to, for libzip: reading gives the original bytes (shared, not
// copied), writing makes the new package in one block of memory that is reserved beforehand and handed out as it is.
class PackageBytes
{
public:
    explicit PackageBytes(const QByteArray& original) : original_(original) { zip_error_init(&error_); }
    ~PackageBytes() { zip_error_fini(&error_); }
    PackageBytes(const PackageBytes&) = delete;
    PackageBytes& operator=(const PackageBytes&) = delete;

    qsizetype original_size() const { return original_.size(); }
    void expect_size(qsizetype bytes) { expected_ = bytes; }
    // The package written, once the writing was committed.
    std::optional<QByteArray> written() const { return committed_ ? std::optional(written_) : std::nullopt; }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        try {
            return static_cast<PackageBytes*>(self)->run(data, length, command);
        } catch (const std::bad_alloc&) {
            zip_error_set(&static_cast<PackageBytes*>(self)->error_, ZIP_ER_MEMORY, 0);
            return -1;
        }
    }

private:
    zip_int64_t run(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            read_at_ = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const auto size = std::min<zip_uint64_t>(length, zip_uint64_t(original_.size() - read_at_));
            std::memcpy(data, original_.constData() + read_at_, size);
            read_at_ += qsizetype(size);
            return zip_int64_t(size);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_REMOVE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = zip_uint64_t(original_.size());
            stat->comp_size = stat->size;
            stat->comp_method = ZIP_CM_STORE;
            stat->encryption_method = ZIP_EM_NONE;
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error_, data, length);
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t at = zip_source_seek_compute_offset(
                zip_uint64_t(read_at_), zip_uint64_t(original_.size()), data, length, &error_);
            if (at < 0) return -1;
            read_at_ = qsizetype(at);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return read_at_;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_BEGIN_WRITE:
            written_.clear();
            written_.reserve(expected_);
            write_at_ = 0;
            committed_ = false;
            return 0;
        case ZIP_SOURCE_WRITE: {
            const auto size = qsizetype(length);
            if (write_at_ + size > written_.size()) written_.resize(write_at_ + size);
            std::memcpy(written_.data() + write_at_, data, std::size_t(size));
            write_at_ += size;
            return zip_int64_t(size);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t at = zip_source_seek_compute_offset(zip_uint64_t(write_at_),
                                                                  zip_uint64_t(written_.size()), data, length, &error_);
            if (at < 0) return -1;
            write_at_ = qsizetype(at);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return write_at_;
        case ZIP_SOURCE_COMMIT_WRITE:
            committed_ = true;
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            written_.clear();
            return 0;
        default:
            zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    QByteArray original_;
    qsizetype read_at_ = 0;
    QByteArray written_;
    qsizetype write_at_ = 0;
    qsizetype expected_ = 0;
    bool committed_ = false;
    zip_error_t error_;
};

// A copy of a workbook's package in memory whose parts can be read, replaced and added to; finish() gives the
// package's bytes, or nothing when it was not changed or the change failed (the original is read then).
class PackageCopy
{
public:
    explicit PackageCopy(const QByteArray& bytes) : bytes_(bytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        source_ = zip_source_function_create(PackageBytes::callback, &bytes_, &error);
        if (!source_) {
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
    bool changed() const { return !parts_.empty(); }
    zip_int64_t count() const { return zip_get_num_entries(archive_, 0); }
    QString name(zip_int64_t index) const
    {
        const char* raw = zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0);
        return raw ? QString::fromUtf8(raw) : QString();
    }
    zip_int64_t find(const char* name) const { return zip_name_locate(archive_, name, 0); }

    // The part's bytes, or nothing when it is larger than `limit`; a part that does not inflate whole, or fails its
    // CRC, is a damaged file.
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
        const zip_uint64_t known =
            ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
        if ((stat.valid & known) == known && stat.comp_method == ZIP_CM_DEFLATE &&
            stat.encryption_method == ZIP_EM_NONE) {
            inflate_whole(index, stat, text);
            return text;
        }
        zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (!file) refuse(corrupt_text());
        // Reading one byte past the end is what makes libzip compare the CRC and notice data beyond the size.
        char past_end = 0;
        const zip_int64_t read = zip_fread(file, text.data(), stat.size);
        const zip_int64_t more = read == static_cast<zip_int64_t>(stat.size) ? zip_fread(file, &past_end, 1) : -1;
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size) || more != 0) refuse(corrupt_text());
        return text;
    }
    // A deflated part inflated whole by libdeflate, twice as fast as libzip's zlib for a large sheet: it must fill
    // `text` exactly and match its CRC, or the file is damaged.
    void inflate_whole(zip_int64_t index, const zip_stat_t& stat, QByteArray& text) const
    {
        QByteArray packed(static_cast<qsizetype>(stat.comp_size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
        if (!file) refuse(corrupt_text());
        const zip_int64_t read = zip_fread(file, packed.data(), stat.comp_size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.comp_size)) refuse(corrupt_text());
        const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
            libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
        if (!inflater) throw std::bad_alloc();
        std::size_t in = 0;
        std::size_t out = 0;
        const libdeflate_result result =
            libdeflate_deflate_decompress_ex(inflater.get(), packed.constData(), std::size_t(packed.size()),
                                             text.data(), std::size_t(text.size()), &in, &out);
        if (result != LIBDEFLATE_SUCCESS || out != std::size_t(text.size()) ||
            libdeflate_crc32(0, text.constData(), std::size_t(text.size())) != stat.crc)
            refuse(corrupt_text());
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
        // The new package holds the old one's parts and the new ones stored as they are, and headers.
        qsizetype expected = 64 * 1024;
        for (const QByteArray& part : parts_)
            expected += part.size() + 1024;
        bytes_.expect_size(expected + bytes_.original_size());
        const int closed = zip_close(archive_);
        if (closed != 0) return std::nullopt;
        archive_ = nullptr;
        std::optional<QByteArray> rewritten = bytes_.written();
        if (rewritten && rewritten->isEmpty()) return std::nullopt;
        return rewritten;
    }

private:
    PackageBytes bytes_;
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

// Whether an XML part ends with the end tag of its root element (`root` with its closing bracket, any prefix
// before it): a part cut short does not, and liborcus would give what came before the cut.
bool ends_whole(QByteArrayView part, QByteArrayView root)
{
    while (!part.isEmpty() && (part.back() == ' ' || part.back() == '\n' || part.back() == '\r' || part.back() == '\t'))
        part.chop(1);
    if (!part.endsWith(root)) return false;
    const qsizetype open = part.lastIndexOf('<');
    return open >= 0 && part.sliced(open).startsWith("</");
}

// The value of an attribute in a start tag, `name` given with its '="' (" office:value=\""), or nothing.
std::optional<QByteArrayView> attribute(QByteArrayView tag, QByteArrayView name)
{
    const qsizetype at = tag.indexOf(name);
    if (at < 0) return std::nullopt;
    const qsizetype begin = at + name.size();
    const qsizetype end = tag.indexOf('"', begin);
    if (end < 0) return std::nullopt;
    return tag.sliced(begin, end - begin);
}

// The tag without the attribute `name` (given as for attribute()).
QByteArray without_attribute(QByteArrayView tag, QByteArrayView name)
{
    const qsizetype at = tag.indexOf(name);
    if (at < 0) return tag.toByteArray();
    const qsizetype end = tag.indexOf('"', at + name.size());
    if (end < 0) return tag.toByteArray();
    return tag.first(at).toByteArray() + tag.sliced(end + 1).toByteArray();
}

// The index of the '>' that ends the tag opened at `open`, outside quoted attribute values; -1 when there is none.
qsizetype tag_end(QByteArrayView text, qsizetype open)
{
    char quote = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

// Changes to a sheet's text, found in a first reading and made in a second: each replaces the bytes from `start` to
// `end` with a text of its own. A sheet of millions of cells is then copied once, or not at all when no change
// makes the text before it longer.
class SheetEdits
{
public:
    void replace(std::size_t start, std::size_t end, std::string_view text)
    {
        edits_.push_back({start, end, texts_.size(), texts_.size() + text.size()});
        texts_.append(text);
    }
    void replace(std::size_t start, std::size_t end, const QByteArray& text)
    {
        replace(start, end, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    bool empty() const { return edits_.empty(); }

    void apply(QByteArray& sheet)
    {
        std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.start < b.start; });
        // An edit that overlaps the one before it would come from a cell no writer makes: it is left out.
        std::size_t reached = 0;
        std::erase_if(edits_, [&](const Edit& edit) {
            if (edit.start < reached || edit.end < edit.start || edit.end > std::size_t(sheet.size())) return true;
            reached = edit.end;
            return false;
        });
        // In place when what is written never gets ahead of what is still to be read.
        std::size_t read = 0;
        std::size_t written = 0;
        bool in_place = true;
        for (const Edit& edit : edits_) {
            written += edit.start - read + (edit.text_end - edit.text_begin);
            read = edit.end;
            in_place = in_place && written <= read;
        }
        const std::size_t total = written + (std::size_t(sheet.size()) - read);
        QByteArray out;
        if (!in_place) out.resize(static_cast<qsizetype>(total));
        const char* from = sheet.constData();
        char* to = in_place ? sheet.data() : out.data();
        from = in_place ? to : from;
        read = written = 0;
        const auto put = [&](const char* piece, std::size_t size) {
            std::memmove(to + written, piece, size);
            written += size;
        };
        for (const Edit& edit : edits_) {
            put(from + read, edit.start - read);
            put(texts_.data() + edit.text_begin, edit.text_end - edit.text_begin);
            read = edit.end;
        }
        put(from + read, std::size_t(sheet.size()) - read);
        if (in_place)
            sheet.truncate(static_cast<qsizetype>(written));
        else
            sheet.swap(out);
    }

private:
    struct Edit
    {
        std::size_t start, end;           // the bytes replaced
        std::size_t text_begin, text_end; // the replacement, in texts_
    };
    std::vector<Edit> edits_;
    std::string texts_;
};

// A shared string item (<si>) for `rich_text`, the inside of an <is> or the text of a <t>; its index.
qsizetype add_shared_item(QByteArray& items, qsizetype& next_index, std::string_view rich_text)
{
    items += "<si>";
    items += QByteArrayView(rich_text);
    items += "</si>";
    return next_index++;
}

// Numeric cells whose stored text is no plain finite number (1e999, abc, of which liborcus would read a prefix)
// become text cells holding that text, which the number forms then read or leave out: a shared string, or for a
// formula its text result. A number liborcus would not read exactly is given as a stand-in.
void find_inexact_numbers(const QByteArray& sheet, ExactNumbers& exact, SheetEdits& edits, QByteArray& items,
                          qsizetype& next_index)
{
    // A sheet holds millions of values, nearly all read exactly: the search for them is a plain one.
    const std::string_view whole(sheet.constData(), static_cast<std::size_t>(sheet.size()));
    constexpr std::size_t none = std::string_view::npos;
    std::size_t done = 0; // the end of the last cell changed
    for (std::size_t v = whole.find("<v>"); v != none; v = whole.find("<v>", v + 3)) {
        const std::size_t close = whole.find("</v>", v + 3);
        if (close == none) break;
        const std::string_view digits = whole.substr(v + 3, close - v - 3);
        if (liborcus_reads_exactly(digits)) {
            v = close + 1;
            continue;
        }
        const qsizetype tag_at = sheet.lastIndexOf("<c ", qsizetype(v));
        if (tag_at < 0) continue;
        const auto tag = static_cast<std::size_t>(tag_at);
        const qsizetype end_at = tag_end(sheet, tag_at);
        if (tag < done || end_at < 0 || std::size_t(end_at) > v || sheet.at(end_at - 1) == '/') continue;
        const auto end = static_cast<std::size_t>(end_at);
        const QByteArrayView tag_text(whole.substr(tag, end - tag));
        // Strings, booleans, errors and formula texts are read as the type says.
        if (const auto type = attribute(tag_text, " t=\""); type && *type != "n") continue;
        if (const std::optional<double> value = plain_finite_number(digits)) {
            edits.replace(v + 3, close, exact.stand_in(*value));
            continue;
        }
        QByteArray cell = without_attribute(tag_text, " t=\"");
        if (whole.substr(end, v - end).find("<f") != none) {
            cell += " t=\"str\">";
            cell += QByteArrayView(whole.substr(end + 1, close + 4 - end - 1));
        } else {
            cell += " t=\"s\"><v>";
            cell += QByteArray::number(add_shared_item(items, next_index, "<t>" + std::string(digits) + "</t>"));
            cell += "</v>";
        }
        edits.replace(tag, close + 4, cell);
        done = close + 4;
    }
}

// liborcus 0.17 reads no inline string (<c t="inlineStr"><is>...</is></c>, as openpyxl and pandas write every
// text): such cells would come out empty. Each becomes a shared string (<c t="s"><v>index</v></c>) whose item is
// the inline string's own rich text, added to `items`. Only the unprefixed elements that these writers use are
// recognised.
void find_inline_strings(const QByteArray& sheet, SheetEdits& edits, QByteArray& items, qsizetype& next_index)
{
    if (!sheet.contains("inlineStr")) return;
    const std::string_view whole(sheet.constData(), static_cast<std::size_t>(sheet.size()));
    constexpr std::string_view inline_type = "t=\"inlineStr\"";
    constexpr std::size_t none = std::string_view::npos;
    std::size_t done = 0; // the end of the last cell changed
    for (std::size_t type = whole.find(inline_type); type != none; type = whole.find(inline_type, type + 1)) {
        if (type < done) continue;
        const std::size_t tag_start = whole.rfind('<', type);
        const std::size_t tag_end = whole.find('>', type);
        if (tag_start == none || !whole.substr(tag_start).starts_with("<c ") ||
            whole.substr(tag_start, type - tag_start).find('>') != none || tag_end == none || whole[tag_end - 1] == '/')
            continue;
        const std::size_t is_open = whole.find("<is>", tag_end);
        const std::size_t cell_end = whole.find("</c>", tag_end);
        const std::size_t is_close = is_open == none ? none : whole.find("</is>", is_open);
        if (is_open == none || cell_end == none || is_close == none || is_close > cell_end) continue;
        const qsizetype index = add_shared_item(items, next_index, whole.substr(is_open + 4, is_close - is_open - 4));
        QByteArray cell = "t=\"s\"";
        cell += QByteArrayView(whole.substr(type + inline_type.size(), is_open - type - inline_type.size()));
        cell += "<v>" + QByteArray::number(index) + "</v>";
        edits.replace(type, is_close + 5, cell);
        done = is_close + 5;
    }
}

// The sheets and shared strings of a workbook, checked whole and made readable to liborcus: numbers that are no
// numbers become texts, inline strings become shared strings (added to the shared strings part, which is made when
// there is none).
void prepare_workbook_parts(PackageCopy& package, ExactNumbers& exact)
{
    const zip_int64_t existing = package.find("xl/sharedStrings.xml");
    std::optional<QByteArray> shared =
        existing >= 0 ? package.read(existing, std::uint64_t(max_shared_strings_bytes)) : QByteArray();
    if (!shared)
        refuse(QStringLiteral(
                   "متن‌های فایل پس از باز شدن از %1 مگابایت بیشتر می‌شود.")
                   .arg(max_shared_strings_bytes / (1024 * 1024)));
    if (existing >= 0 && !ends_whole(*shared, "sst>")) refuse(corrupt_text());
    const qsizetype first_index = shared->count("<si>") + shared->count("<si ");
    QByteArray items;
    qsizetype next_index = first_index;
    for (zip_int64_t i = 0; i < package.count(); ++i) {
        const QString name = package.name(i);
        if (!name.startsWith(QStringLiteral("xl/worksheets/")) || !name.endsWith(QStringLiteral(".xml"))) continue;
        std::optional<QByteArray> sheet = package.read(i, std::uint64_t(max_inflated_bytes));
        if (!sheet) continue;
        if (!ends_whole(*sheet, "worksheet>")) refuse(corrupt_text());
        SheetEdits edits;
        find_inexact_numbers(*sheet, exact, edits, items, next_index);
        find_inline_strings(*sheet, edits, items, next_index);
        if (edits.empty()) continue;
        edits.apply(*sheet);
        package.write(i, nullptr, std::move(*sheet));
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

// Whether the element name at `at` (just after '<') is `name` itself rather than a longer name that begins so.
bool is_element(QByteArrayView text, qsizetype at, QByteArrayView name)
{
    if (!text.sliced(at).startsWith(name) || at + name.size() >= text.size()) return false;
    const char next = text[at + name.size()];
    return next == ' ' || next == '>' || next == '/' || next == '\n' || next == '\r' || next == '\t';
}

// One OpenDocument cell's start tag as liborcus 0.17 should read it. It reads a value only for the types float,
// string, date and boolean: a percentage or a currency amount (a float with a sign in its format) becomes a float.
// The formula is dropped, so that the value LibreOffice stored for it is read (an error value is then its text,
// such as "#DIV/0!"). A number whose stored value is missing (a formula never calculated) or is no finite number
// (1e999, abc) would read as 0 or a prefix: it becomes a boolean, a cell that is no number.
void append_plain_cell(QByteArray& out, QByteArrayView tag, ExactNumbers& exact)
{
    QByteArray plain = without_attribute(tag, " table:formula=\"");
    const std::optional<QByteArrayView> type = attribute(tag, " office:value-type=\"");
    if (!type || !(*type == "float" || *type == "percentage" || *type == "currency")) {
        out += plain;
        return;
    }
    plain.replace("office:value-type=\"percentage\"", "office:value-type=\"float\"");
    plain.replace("office:value-type=\"currency\"", "office:value-type=\"float\"");
    const std::optional<QByteArrayView> value = attribute(tag, " office:value=\"");
    if (value && liborcus_reads_exactly(std::string_view(value->data(), static_cast<std::size_t>(value->size())))) {
        out += plain;
        return;
    }
    // Any other value the number forms read is given as its stand-in.
    if (const std::optional<double> read = value ? finite_value(QString::fromUtf8(*value)) : std::nullopt) {
        plain = without_attribute(plain, " office:value=\"");
        plain.replace("office:value-type=\"float\"",
                      "office:value-type=\"float\" office:value=\"" + exact.stand_in(*read) + '"');
        out += plain;
        return;
    }
    plain = without_attribute(plain, " office:value=\"");
    plain.replace("office:value-type=\"float\"", "office:value-type=\"boolean\"");
    out += plain;
}

// A piece of the content with its cells' start tags made plain.
void append_plain_cells(QByteArray& out, QByteArrayView text, ExactNumbers& exact)
{
    constexpr QByteArrayView cell = "<table:table-cell";
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(cell); at >= 0; at = text.indexOf(cell, at + 1)) {
        if (at < copied || !is_element(text, at + 1, cell.sliced(1))) continue;
        const qsizetype end = tag_end(text, at);
        if (end < 0) break;
        out += text.sliced(copied, at - copied);
        append_plain_cell(out, text.sliced(at, end - at), exact);
        copied = end;
    }
    out += text.sliced(copied);
}

// liborcus reads a repeated row (table:number-rows-repeated) once: a row that holds values is written out as often
// as it repeats, up to the rows of a sheet and the bound of the content's size.
QByteArray plain_content(const QByteArray& content, ExactNumbers& exact)
{
    if (!ends_whole(content, "document-content>")) refuse(corrupt_text());
    constexpr QByteArrayView row_name = "<table:table-row";
    constexpr QByteArrayView row_close = "</table:table-row>";
    constexpr QByteArrayView repeat_name = " table:number-rows-repeated=\"";
    QByteArray out;
    out.reserve(content.size());
    QByteArray row;
    qsizetype copied = 0;
    for (qsizetype at = content.indexOf(row_name); at >= 0; at = content.indexOf(row_name, at + 1)) {
        if (at < copied || !is_element(content, at + 1, row_name.sliced(1))) continue;
        const qsizetype start_end = tag_end(content, at);
        if (start_end < 0) refuse(corrupt_text());
        if (content.at(start_end - 1) == '/') continue; // an empty row
        const qsizetype close = content.indexOf(row_close, start_end);
        if (close < 0) refuse(corrupt_text());
        append_plain_cells(out, QByteArrayView(content).sliced(copied, at - copied), exact);
        const QByteArrayView start = QByteArrayView(content).sliced(at, start_end + 1 - at);
        row.clear();
        append_plain_cells(row, QByteArrayView(content).sliced(start_end + 1, close - start_end - 1), exact);
        copied = close + row_close.size();
        const std::optional<QByteArrayView> repeat = attribute(start, repeat_name);
        qsizetype times = 1;
        if (repeat && row.contains("office:value-type=")) {
            bool ok = false;
            times = QByteArray(repeat->data(), repeat->size()).toLongLong(&ok);
            if (!ok || times < 1 || times > qsizetype(sheet_rows)) refuse(corrupt_text());
        }
        if (times == 1) {
            out += start;
            out += row;
            out += row_close;
            continue;
        }
        const QByteArray once = without_attribute(start, repeat_name) + row + row_close.toByteArray();
        if (out.size() + times * once.size() > max_inflated_bytes)
            refuse(QStringLiteral(
                       "محتوای فایل پس از باز شدن از %1 مگابایت بیشتر می‌شود.")
                       .arg(max_inflated_bytes / (1024 * 1024)));
        for (qsizetype i = 0; i < times; ++i)
            out += once;
    }
    append_plain_cells(out, QByteArrayView(content).sliced(copied), exact);
    return out;
}

// The content of an OpenDocument spreadsheet checked whole and made plain for liborcus.
void make_values_plain(PackageCopy& package, ExactNumbers& exact)
{
    const zip_int64_t index = package.find("content.xml");
    std::optional<QByteArray> content =
        index >= 0 ? package.read(index, std::uint64_t(max_inflated_bytes)) : std::nullopt;
    if (!content) return;
    QByteArray plain = plain_content(*content, exact);
    if (plain != *content) package.write(index, nullptr, std::move(plain));
}

// The workbook with the constructs liborcus misses rewritten into ones it reads, in a copy in memory; the bytes
// themselves when there is nothing to rewrite.
QByteArray normalised_workbook(const QByteArray& bytes, WorkbookKind kind, ExactNumbers& exact)
{
    PackageCopy package(bytes);
    if (!package.is_open()) return bytes;
    if (kind == WorkbookKind::Ods) {
        make_values_plain(package, exact);
    } else {
        make_targets_relative(package);
        prepare_workbook_parts(package, exact);
    }
    const bool changed = package.changed();
    std::optional<QByteArray> rewritten = package.finish();
    // The original would be read without its corrections; the copy fails only for want of memory.
    if (changed && !rewritten) throw std::bad_alloc();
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
    const char chosen = delimiter != 0 ? delimiter : choose_delimiter(text);
    // Where ";" divides the fields, "," is the decimal separator: "1,234" there is no thousand.
    DelimitedRows rows(sheet, form, progress, lines, std::max(1.0, static_cast<double>(text.size()) / 8),
                       chosen != ';');
    csv_parser parser;
    if (csv_init(&parser, CSV_REPALL_NL) != 0) throw std::bad_alloc();
    const std::unique_ptr<csv_parser, void (*)(csv_parser*)> freeing(&parser, csv_free);
    csv_set_delim(&parser, static_cast<unsigned char>(chosen));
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
    return read_workbook(bytes, progress, form);
}

std::vector<ImportedSheet> read_workbook(const QByteArray& bytes, Progress* progress, ImportedItems form)
{
    const WorkbookKind kind = check_archive(bytes);
    RawWorkbook book;
    const QByteArray workbook = normalised_workbook(bytes, kind, book.exact_numbers);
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
