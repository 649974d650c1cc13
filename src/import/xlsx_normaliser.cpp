#include "import/xlsx_normaliser.h"

#include "import/exact_numbers.h"
#include "import/import_texts.h"
#include "import/imported_sheet.h"
#include "import/xml_edits.h"
#include "import/zip_package.h"

#include <string>

namespace da {

namespace {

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

// A shared string item (<si>) for `rich_text`, the inside of an <is> or the text of a <t>; its index.
qsizetype add_shared_item(QByteArray& items, qsizetype& next_index, std::string_view rich_text)
{
    items += "<si>";
    items += QByteArrayView(rich_text);
    items += "</si>";
    return next_index++;
}

} // namespace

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

namespace {

// The sheets and shared strings of a workbook, checked whole and made readable to liborcus: numbers that are no
// numbers become texts, inline strings become shared strings (added to the shared strings part, which is made when
// there is none).
void prepare_workbook_parts(PackageCopy& package, ExactNumbers& exact)
{
    const zip_int64_t existing = package.find("xl/sharedStrings.xml");
    std::optional<QByteArray> shared =
        existing >= 0 ? package.read(existing, std::uint64_t(max_shared_strings_bytes)) : QByteArray();
    if (!shared) refuse(strings_too_large_text(max_shared_strings_bytes / (1024 * 1024)));
    if (existing >= 0 && !ends_whole(*shared, "sst>")) refuse(spreadsheet_damaged_text());
    const qsizetype first_index = shared->count("<si>") + shared->count("<si ");
    QByteArray items;
    qsizetype next_index = first_index;
    for (zip_int64_t i = 0; i < package.count(); ++i) {
        const QString name = package.name(i);
        if (!name.startsWith(QStringLiteral("xl/worksheets/")) || !name.endsWith(QStringLiteral(".xml"))) continue;
        std::optional<QByteArray> sheet = package.read(i, std::uint64_t(max_inflated_bytes));
        if (!sheet) continue;
        if (!ends_whole(*sheet, "worksheet>")) refuse(spreadsheet_damaged_text());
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

} // namespace

void normalise_xlsx(PackageCopy& package, ExactNumbers& exact)
{
    make_targets_relative(package);
    prepare_workbook_parts(package, exact);
}

} // namespace da
