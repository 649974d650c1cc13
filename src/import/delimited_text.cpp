#include "import/delimited_text.h"

#include "import/exact_numbers.h"
#include "import/import_texts.h"
#include "import/sheet_columns.h"
#include "import/sheet_limits.h"
#include "values/number_forms.h"
#include "values/paste_pieces.h"
#include "values/persian_letters.h"
#include "values/progress.h"
#include "values/text_pool.h"

#include <QStringDecoder>

#include <csv.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace da {

namespace {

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
        if (++cell_count_ > max_cells) refuse(too_many_cells_text(max_cells));
        // Each column of a row costs a column of the sheet: a row longer than Excel's is refused before it costs
        // more than Excel's widest sheet.
        if (column_ >= sheet_columns) refuse(row_too_long_text(sheet_columns));
        if (is_too_long_text(bytes)) refuse(long_cell_text(max_cell_text));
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
        if (decoder.hasError()) refuse(spreadsheet_damaged_text());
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
        refuse(unreadable_utf8_line_text(utf8.first_invalid));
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

} // namespace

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
    // Where ";" divides the fields, "," is the decimal point: "1,234" there is no thousand.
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
    if (decoded.from_windows_1256) sheet.notice = windows_1256_notice_text();
    return sheets;
}

} // namespace da
