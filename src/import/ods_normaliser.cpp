#include "import/ods_normaliser.h"

#include "import/exact_numbers.h"
#include "import/import_texts.h"
#include "import/imported_sheet.h"
#include "import/sheet_limits.h"
#include "import/xml_edits.h"
#include "import/zip_package.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace da {

namespace {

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

// A piece of the content with its cells' start tags made plain; how many cells with a value it holds, each counted
// as often as it repeats across columns (table:number-columns-repeated), and whether any repeats.
std::uint64_t append_plain_cells(QByteArray& out, QByteArrayView text, ExactNumbers& exact, bool& repeats)
{
    constexpr QByteArrayView cell = "<table:table-cell";
    std::uint64_t cells = 0;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(cell); at >= 0; at = text.indexOf(cell, at + 1)) {
        if (at < copied || !is_element(text, at + 1, cell.sliced(1))) continue;
        const qsizetype end = tag_end(text, at);
        if (end < 0) break;
        out += text.sliced(copied, at - copied);
        const QByteArrayView tag = text.sliced(at, end - at);
        append_plain_cell(out, tag, exact);
        copied = end;
        if (!attribute(tag, " office:value-type=\"")) continue;
        std::uint64_t times = 1;
        if (const std::optional<QByteArrayView> repeat = attribute(tag, " table:number-columns-repeated=\"")) {
            bool ok = false;
            times = repeat->toByteArray().toULongLong(&ok);
            if (!ok || times < 1 || times > sheet_columns) refuse(past_last_column_text(sheet_columns));
            repeats = repeats || times > 1;
        }
        cells += times;
    }
    out += text.sliced(copied);
    return cells;
}

} // namespace

QByteArray plain_content(const QByteArray& content, ExactNumbers& exact)
{
    if (!ends_whole(content, "document-content>")) refuse(spreadsheet_damaged_text());
    constexpr QByteArrayView row_name = "<table:table-row";
    constexpr QByteArrayView row_close = "</table:table-row>";
    constexpr QByteArrayView repeat_name = " table:number-rows-repeated=\"";
    QByteArray out;
    out.reserve(content.size());
    QByteArray row;
    qsizetype copied = 0;
    // The cells with a value that liborcus will be given, repeated ones counted as often as they repeat, before
    // anything is written out: a few bytes of repeats can stand for billions of cells.
    std::uint64_t cells = 0;
    std::uint64_t repeated = 0; // of those, the cells of repeated rows and columns
    const auto count = [&](std::uint64_t more, bool repeats) {
        cells += more;
        if (repeats) repeated += more;
        if (repeated > max_repeated_cells) refuse(repeated_cells_text(max_repeated_cells));
        if (cells > max_cells) refuse(too_many_cells_text(max_cells));
    };
    for (qsizetype at = content.indexOf(row_name); at >= 0; at = content.indexOf(row_name, at + 1)) {
        if (at < copied || !is_element(content, at + 1, row_name.sliced(1))) continue;
        const qsizetype start_end = tag_end(content, at);
        if (start_end < 0) refuse(spreadsheet_damaged_text());
        if (content.at(start_end - 1) == '/') continue; // an empty row
        const qsizetype close = content.indexOf(row_close, start_end);
        if (close < 0) refuse(spreadsheet_damaged_text());
        bool repeats = false;
        count(append_plain_cells(out, QByteArrayView(content).sliced(copied, at - copied), exact, repeats), repeats);
        const QByteArrayView start = QByteArrayView(content).sliced(at, start_end + 1 - at);
        row.clear();
        const std::uint64_t row_cells = append_plain_cells(
            row, QByteArrayView(content).sliced(start_end + 1, close - start_end - 1), exact, repeats);
        copied = close + row_close.size();
        const std::optional<QByteArrayView> repeat = attribute(start, repeat_name);
        qsizetype times = 1;
        if (repeat && row.contains("office:value-type=")) {
            bool ok = false;
            times = QByteArray(repeat->data(), repeat->size()).toLongLong(&ok);
            if (!ok || times < 1 || times > qsizetype(sheet_rows)) refuse(spreadsheet_damaged_text());
            repeats = repeats || times > 1;
        }
        count(std::uint64_t(times) * row_cells, repeats);
        if (times == 1) {
            out += start;
            out += row;
            out += row_close;
            continue;
        }
        const QByteArray once = without_attribute(start, repeat_name) + row + row_close.toByteArray();
        if (out.size() + times * once.size() > max_inflated_bytes)
            refuse(content_too_large_text(max_inflated_bytes / (1024 * 1024)));
        for (qsizetype i = 0; i < times; ++i)
            out += once;
    }
    bool repeats = false;
    count(append_plain_cells(out, QByteArrayView(content).sliced(copied), exact, repeats), repeats);
    return out;
}

void make_values_plain(PackageCopy& package, ExactNumbers& exact)
{
    const zip_int64_t index = package.find("content.xml");
    std::optional<QByteArray> content =
        index >= 0 ? package.read(index, std::uint64_t(max_inflated_bytes)) : std::nullopt;
    if (!content) return;
    QByteArray plain = plain_content(*content, exact);
    if (plain != *content) package.write(index, nullptr, std::move(plain));
}

} // namespace da
