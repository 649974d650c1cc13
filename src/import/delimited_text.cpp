#include "import/delimited_text.h"

#include "import/exact_numbers.h"
#include "import/import_texts.h"
#include "import/sheet_columns.h"
#include "import/sheet_limits.h"
#include "values/paste_pieces.h"
#include "values/progress.h"
#include "values/text_pool.h"

#include <QStringDecoder>

#include <csv.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace da {

namespace {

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
        // Latin-1 is UTF-8 for ASCII, and much quicker to decode; the Arabic separators are not ASCII.
        const bool ascii = is_ascii_text(bytes);
        QString text =
            ascii ? texts_.ascii(bytes) : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        ImportedColumn& column = sheet_.columns[column_];
        const auto text_of_cell = [&text] { return text; };
        if (form_ == ImportedItems::Cells) {
            const bool reads =
                ascii ? finite_value(text).has_value() : finite_value(convert_arabic_separators(text)).has_value();
            fill_cell(column, fills_[column_], table_cells_, row_, true, reads, std::move(text));
            return;
        }
        if (form_ == ImportedItems::Values) {
            fill_column(column, fills_[column_], row_, true,
                        ascii ? finite_value(text) : finite_value(convert_arabic_separators(text)), text_of_cell);
            return;
        }
        std::optional<QString> item;
        if (ascii) {
            if (finite_value(text)) item = text;
        } else if (const QString converted = convert_arabic_separators(text); finite_value(converted)) {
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
        if (decoder.hasError()) refuse(spreadsheet_damaged_text());
        return {decoded.toUtf8(), false};
    }
    const bool marked_utf8 = text.startsWith("\xEF\xBB\xBF");
    if (marked_utf8) text = text.sliced(3);
    if (is_ascii(text)) return {marked_utf8 ? text.toByteArray() : bytes, false};
    const qsizetype invalid_line = first_invalid_utf8_line(text);
    if (invalid_line == 0) return {marked_utf8 ? text.toByteArray() : bytes, false};
    // A byte-order mark says the text is UTF-8: such a file is damaged rather than in another code page.
    QStringDecoder windows_1256("windows-1256", QStringDecoder::Flag::Stateless);
    if (marked_utf8 || !windows_1256.isValid()) refuse(unreadable_utf8_line_text(invalid_line));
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
    if (decoded.from_windows_1256) sheet.notice = windows_1256_notice_text();
    return sheets;
}

} // namespace da
