/*
 * Rewrites an Office Open XML package copy in memory so that liborcus reads it as intended,
 * recording in ExactNumbers which shared strings stand for numbers. normalise_xlsx first makes
 * absolute relationship targets relative, then prepares the parts: it strips empty texts and runs
 * from the shared strings part, passes each worksheet through rewrite_sheet, and inserts the
 * collected items. Each rewrite_sheet call records offset edits in a SheetEdits and appends new
 * items to one AddedStrings, whose indexes continue after the part's own items. The added items go
 * in before the part's end tag, or into a new part that the workbook's relationships and the
 * content types then name.
 */
#include "import/xlsx_normaliser.h"

#include "import/exact_numbers.h"
#include "import/import_texts.h"
#include "import/imported_sheet.h"
#include "import/sheet_limits.h"
#include "import/xml_edits.h"
#include "import/zip_package.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace da {

namespace {

// liborcus resolves only relative relationship targets; some writers (openpyxl among them) give absolute ones such
// as "/xl/worksheets/sheet1.xml", whose parts liborcus then never reads: the sheets come out empty. Such targets
// are made relative to their relationship file's folder.
void make_targets_relative(PackageCopy& package)
{
    // Only entries whose name ends in ".rels" and holds a "_rels/" folder are looked at; a part
    // that cannot be read within 16 MiB is left as it is.
    for (zip_int64_t i = 0; i < package.count(); ++i) {
        const QString name = package.name(i);
        // The last "_rels/" decides the base. For "xl/_rels/workbook.xml.rels" the base is "xl/",
        // so "/xl/worksheets/sheet1.xml" becomes "worksheets/sheet1.xml". For "_rels/.rels" the
        // base is empty, so "/xl/workbook.xml" becomes "xl/workbook.xml".
        const qsizetype rels_folder = name.lastIndexOf(QStringLiteral("_rels/"));
        if (!name.endsWith(QStringLiteral(".rels")) || rels_folder < 0) continue;
        std::optional<QByteArray> text = package.read(i, 16 * 1024 * 1024);
        // Targets are relative to the folder that holds the _rels folder.
        const QByteArray base = "Target=\"/" + name.left(rels_folder).toUtf8();
        // Only absolute targets under the relationship file's own base folder match; others stay
        // as they are.
        if (!text || !text->contains(base)) continue;
        text->replace(base, "Target=\"");
        package.write(i, nullptr, std::move(*text));
    }
}

} // namespace

namespace {

constexpr QByteArrayView main_namespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr QByteArrayView strict_namespace = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// The position of a cell reference ("B12", "$B$12"): its row and column from 0; nothing when it is no reference.
// A column past the sheet's last is refused as such.
std::optional<std::pair<std::uint32_t, std::uint32_t>> position_of(QByteArrayView reference)
{
    // Example "$AB$12": A gives 1, then B gives 1*26+2 = 28, and the row is 12, so the result is
    // (11, 27).
    qsizetype i = 0;
    if (i < reference.size() && reference[i] == '$') ++i;
    std::uint64_t column = 0;
    const qsizetype letters = i;
    // Summing stops once the column passes sheet_columns, so a long run of letters cannot overflow
    // the 64-bit sum.
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z' && column <= sheet_columns; ++i)
        column = column * 26 + std::uint64_t(reference[i] - 'A' + 1);
    // No letters means no reference; the callers refuse that as damage.
    if (i == letters) return std::nullopt;
    // Too many letters is refused as past the last column, not as damage.
    if (column > sheet_columns) refuse(past_last_column_text(sheet_columns));
    if (i < reference.size() && reference[i] == '$') ++i;
    std::uint64_t row = 0;
    const qsizetype digits = i;
    for (; i < reference.size() && reference[i] >= '0' && reference[i] <= '9' && row <= sheet_rows; ++i)
        row = row * 10 + std::uint64_t(reference[i] - '0');
    // Trailing characters, missing digits, row 0 or a row past sheet_rows give nothing. The digit
    // loop also stops past sheet_rows, and the digits left over then fail the end check.
    if (i == digits || i != reference.size() || row == 0 || row > sheet_rows) return std::nullopt;
    return std::pair{std::uint32_t(row - 1), std::uint32_t(column - 1)};
}

// Written without dollar signs, with the row back in 1-based digits: row index 11 gives "12".
QByteArray reference_of(std::uint32_t row, std::uint32_t column)
{
    return column_letter(column).toLatin1() + QByteArray::number(row + 1);
}

// What a cell holds, gathered between its start tag and its end.
struct CellScan
{
    // Offset of the cell start tag's '<' in the sheet, where a replacement or an inserted
    // attribute begins.
    qsizetype begin = 0;
    QByteArrayView start_tag;
    QByteArrayView name;
    bool has_reference = false;
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    bool formula = false;
    bool has_value = false;
    // value_begin and value_end cover the whole <v> element, tags included, so that it can be
    // deleted.
    qsizetype value_begin = 0, value_end = 0; // the <v> element
    QByteArrayView value;                     // its content
    bool has_inline = false;
    QByteArray inline_text; // the <t> contents of its <is>, runs joined, phonetic runs left out
};

} // namespace

// first_index is the number of items the part already holds, so the first added item takes the
// next free index.
AddedStrings::AddedStrings(ExactNumbers& exact, std::size_t first_index, QByteArray prefix)
    : exact_(exact), next_(first_index), prefix_(std::move(prefix))
{
}

// The content goes in as given: it comes from inside a <v> or <t>, so it is already XML text. With
// first_index 5, two calls return 5 and 6.
std::size_t AddedStrings::add(QByteArrayView content, std::optional<double> number)
{
    items_ += '<' + prefix_ + "si><" + prefix_ + "t xml:space=\"preserve\">";
    items_ += content;
    items_ += "</" + prefix_ + "t></" + prefix_ + "si>";
    // A text item is recorded with no number; a number item is recorded with its value.
    exact_.add_string(next_, number);
    ++added_;
    return next_++;
}

void rewrite_sheet(QByteArrayView sheet, SheetEdits& edits, AddedStrings& added)
{
    // Elements of either namespace are matched under whatever prefixes the sheet binds to them. A
    // sheet that binds neither is left without edits.
    const std::vector<QByteArray> prefixes = namespace_prefixes(sheet, {main_namespace, strict_namespace});
    if (prefixes.empty()) return;
    XmlTags tags(sheet);
    XmlTag tag;
    std::int64_t row = -1;        // the row being read
    std::int64_t next_column = 0; // of a cell without a reference
    std::optional<CellScan> cell;
    bool in_inline = false;
    int phonetic = 0;
    qsizetype text_begin = -1;
    // Runs at a cell's end tag, or at once for an empty <c/>. A cell without a "t" attribute is
    // taken as a number.
    const auto finish_cell = [&](qsizetype end) {
        CellScan& c = *cell;
        const QByteArrayView type = attribute_value(c.start_tag, "t").value_or(QByteArrayView("n"));
        // The cell again with its position, its other attributes and a shared string as its value (none: empty).
        // Most cells are kept as they are: their reference and prefix are made only for a cell that is changed.
        const auto replace_cell = [&](std::optional<std::size_t> string) {
            const QByteArray prefix = prefix_of(c.name).toByteArray();
            const QByteArray reference = reference_of(c.row, c.column);
            QByteArray out =
                '<' + c.name.toByteArray() + " r=\"" + reference + '"' + attributes_except(c.start_tag, {"r", "t"});
            if (string)
                out += " t=\"s\"><" + prefix + "v>" + QByteArray::number(qulonglong(*string)) + "</" + prefix + "v></" +
                       c.name.toByteArray() + '>';
            else
                out += "/>";
            edits.replace(std::size_t(c.begin), std::size_t(end), out);
        };
        // Inserts an r attribute just after the element name, at begin + 1 + name length. For "<c
        // ..." at offset 100, that is offset 102.
        const auto keep_cell = [&] {
            if (c.has_reference) return;
            const QByteArray reference = reference_of(c.row, c.column);
            const auto at = std::size_t(c.begin + 1 + c.name.size());
            edits.replace(at, at, " r=\"" + reference + '"');
        };
        const std::string_view digits(c.value.data(), std::size_t(c.value.size()));
        if (type == "inlineStr") {
            // An empty text is an empty cell: liborcus would read an empty item as the text before it.
            replace_cell(!c.inline_text.isEmpty() ? std::optional(added.add_text(c.inline_text)) : std::nullopt);
        } else if (type == "n") {
            // A number cell with no value, or with one liborcus reads exactly, changes at most by
            // gaining a position.
            if (!c.has_value || liborcus_reads_exactly(digits)) {
                keep_cell();
            } else if (c.value.trimmed().isEmpty()) {
                // An empty value is none: a formula keeps its formula alone, any other cell is empty.
                if (c.formula) {
                    // Only the empty <v> element is deleted, so the formula keeps no cached value.
                    keep_cell();
                    edits.replace(std::size_t(c.value_begin), std::size_t(c.value_end), std::string_view());
                } else {
                    replace_cell(std::nullopt);
                }
            } else if (const std::optional<double> number = plain_finite_number(digits)) {
                replace_cell(added.add_number(c.value, *number));
            } else {
                // No finite number (1e999, abc): the text, which the number forms then read or leave out.
                replace_cell(added.add_text(c.value));
            }
        } else if (type == "s" && c.has_value && c.value.trimmed().isEmpty()) {
            // A shared-string cell whose index is blank becomes an empty cell.
            replace_cell(std::nullopt);
        } else {
            // Other types (booleans, errors, formula strings, shared strings with an index) only
            // gain a position.
            keep_cell();
        }
        // With no cell open, the next tags are read as outside a cell again.
        cell.reset();
    };
    // Outside a cell only row and cell start tags count; inside one, its children are gathered
    // until its end tag.
    while (tags.next(tag)) {
        const bool start = tag.kind != XmlTag::Kind::End;
        if (!cell) {
            if (start && is_named(tag.name, prefixes, "row")) {
                const QByteArrayView start_tag = sheet.sliced(tag.begin, tag.end - tag.begin);
                const std::optional<QByteArrayView> r = attribute_value(start_tag, "r");
                bool ok = false;
                const std::int64_t given = r ? r->toByteArray().toLongLong(&ok) : 0;
                // A given row number must lie in 1..sheet_rows. A row without one follows the
                // previous row, and the first such row is row 0.
                if (r && (!ok || given < 1 || given > std::int64_t(sheet_rows))) refuse(spreadsheet_damaged_text());
                row = r ? given - 1 : row + 1;
                // Catches an unnumbered row stepping past the last row.
                if (row >= std::int64_t(sheet_rows)) refuse(spreadsheet_damaged_text());
                next_column = 0;
                if (!r) {
                    const auto at = std::size_t(tag.begin + 1 + tag.name.size());
                    // Example: after r="3", an unnumbered row gets index 3 and the inserted
                    // attribute r="4".
                    edits.replace(at, at, " r=\"" + QByteArray::number(row + 1) + '"');
                }
            } else if (start && is_named(tag.name, prefixes, "c")) {
                CellScan scan;
                scan.begin = tag.begin;
                scan.start_tag = sheet.sliced(tag.begin, tag.end - tag.begin);
                scan.name = tag.name;
                if (const std::optional<QByteArrayView> r = attribute_value(scan.start_tag, "r")) {
                    // A referenced cell takes its row from its own reference, not from the
                    // enclosing row.
                    const auto position = position_of(*r);
                    if (!position) refuse(spreadsheet_damaged_text());
                    scan.has_reference = true;
                    scan.row = position->first;
                    scan.column = position->second;
                } else {
                    if (next_column >= std::int64_t(sheet_columns)) refuse(past_last_column_text(sheet_columns));
                    if (row < 0) refuse(spreadsheet_damaged_text());
                    scan.row = std::uint32_t(row);
                    scan.column = std::uint32_t(next_column);
                }
                // The next unreferenced cell follows this one: after r="C2", it falls in column D
                // of the current row.
                next_column = std::int64_t(scan.column) + 1;
                cell = std::move(scan);
                in_inline = false;
                phonetic = 0;
                text_begin = -1;
                // An empty <c/> has no children to wait for.
                if (tag.kind == XmlTag::Kind::Empty) finish_cell(tag.end);
            }
            continue;
        }
        if (tag.kind == XmlTag::Kind::End && is_named(tag.name, prefixes, "c")) {
            finish_cell(tag.end);
        } else if (is_named(tag.name, prefixes, "f")) {
            // Any <f> tag, empty or not, marks the cell as a formula.
            cell->formula = true;
        } else if (is_named(tag.name, prefixes, "v")) {
            if (tag.kind == XmlTag::Kind::Start) {
                cell->value_begin = tag.begin;
                text_begin = tag.end;
            } else if (tag.kind == XmlTag::Kind::Empty) {
                // An empty <v/> counts as a value with empty content, so it takes the empty-value
                // branch.
                cell->has_value = true;
                cell->value_begin = tag.begin;
                cell->value_end = tag.end;
                cell->value = {};
            } else if (text_begin >= 0) {
                cell->has_value = true;
                cell->value = sheet.sliced(text_begin, tag.begin - text_begin);
                cell->value_end = tag.end;
                text_begin = -1;
            }
        } else if (is_named(tag.name, prefixes, "is")) {
            // An end tag or an empty <is/> closes the inline text.
            in_inline = tag.kind == XmlTag::Kind::Start;
            cell->has_inline = true;
        } else if (in_inline && is_named(tag.name, prefixes, "rPh")) {
            // Tracks nesting depth so that text inside phonetic runs is skipped.
            phonetic += tag.kind == XmlTag::Kind::Start ? 1 : tag.kind == XmlTag::Kind::End ? -1 : 0;
        } else if (in_inline && phonetic == 0 && is_named(tag.name, prefixes, "t")) {
            if (tag.kind == XmlTag::Kind::Start) {
                text_begin = tag.end;
            } else if (tag.kind == XmlTag::Kind::End && text_begin >= 0) {
                // The raw, still escaped content of each <t> is appended, so runs are joined with
                // no separator.
                cell->inline_text += sheet.sliced(text_begin, tag.begin - text_begin);
                text_begin = -1;
            }
        }
    }
}

// With edits null it only counts items and finds the end tag. prepare_workbook_parts uses that to
// find the end tag again after edits have shifted the offsets.
SharedStringsPart scan_shared_strings(QByteArrayView part, SheetEdits* edits)
{
    SharedStringsPart scan;
    const std::vector<QByteArray> prefixes = namespace_prefixes(part, {main_namespace, strict_namespace});
    XmlTags tags(part);
    XmlTag tag;
    // liborcus 0.17 repeats the text before an empty text (<t/>, <t></t>) in its place: an empty run goes whole,
    // an empty text of an item alone.
    qsizetype run_begin = -1;
    bool run_has_text = false;
    qsizetype text_begin = -1;
    qsizetype text_content = -1;
    int phonetic = 0;
    // An empty text inside a run is not taken alone: the run is judged whole at its end.
    const auto empty_text = [&](qsizetype begin, qsizetype end) {
        if (phonetic > 0) return;
        if (run_begin < 0 && edits) edits->replace(std::size_t(begin), std::size_t(end), std::string_view());
    };
    while (tags.next(tag)) {
        // An empty <si/> counts as an item, as does each <si> start tag.
        if (tag.kind != XmlTag::Kind::End && is_named(tag.name, prefixes, "si")) ++scan.items;
        if (tag.kind == XmlTag::Kind::End && is_named(tag.name, prefixes, "sst")) {
            scan.end_tag = tag.begin;
            scan.prefix = prefix_of(tag.name).toByteArray();
        }
        if (is_named(tag.name, prefixes, "rPh")) {
            phonetic += tag.kind == XmlTag::Kind::Start ? 1 : tag.kind == XmlTag::Kind::End ? -1 : 0;
        } else if (is_named(tag.name, prefixes, "r") && phonetic == 0) {
            if (tag.kind == XmlTag::Kind::Start) {
                run_begin = tag.begin;
                run_has_text = false;
            } else {
                // A run whose texts were all empty is removed from its start tag to its end tag.
                if (tag.kind == XmlTag::Kind::End && run_begin >= 0 && !run_has_text && edits)
                    edits->replace(std::size_t(run_begin), std::size_t(tag.end), std::string_view());
                // An empty <r/> is removed outright.
                if (tag.kind == XmlTag::Kind::Empty && edits)
                    edits->replace(std::size_t(tag.begin), std::size_t(tag.end), std::string_view());
                run_begin = -1;
            }
        } else if (is_named(tag.name, prefixes, "t")) {
            if (tag.kind == XmlTag::Kind::Empty) {
                empty_text(tag.begin, tag.end);
            } else if (tag.kind == XmlTag::Kind::Start) {
                text_begin = tag.begin;
                text_content = tag.end;
            } else if (text_content >= 0) {
                // An end tag starting where the content started means <t></t>, treated as an empty
                // <t/>. Any other content marks the current run as holding text.
                if (tag.begin == text_content)
                    empty_text(text_begin, tag.end);
                else if (phonetic == 0)
                    run_has_text = true;
                text_content = -1;
            }
        }
    }
    return scan;
}

namespace {

// The sheets and shared strings of a workbook, checked whole and made readable to liborcus: numbers that are no
// numbers become texts, inline strings become shared strings (added to the shared strings part, which is made when
// there is none).
void prepare_workbook_parts(PackageCopy& package, ExactNumbers& exact)
{
    // Without a shared strings part, an empty text is scanned, giving 0 items and no end tag.
    const zip_int64_t existing = package.find("xl/sharedStrings.xml");
    std::optional<QByteArray> shared =
        existing >= 0 ? package.read(existing, std::uint64_t(max_shared_strings_bytes)) : QByteArray();
    // A read that gives nothing is refused as a part too large.
    if (!shared) refuse(strings_too_large_text(max_shared_strings_bytes / (1024 * 1024)));
    // A part cut short before its end tag is damaged.
    if (existing >= 0 && !ends_whole(*shared, "sst>")) refuse(spreadsheet_damaged_text());
    SheetEdits empty_texts;
    SharedStringsPart strings = scan_shared_strings(*shared, &empty_texts);
    if (existing >= 0 && strings.end_tag < 0) refuse(spreadsheet_damaged_text());
    if (!empty_texts.empty()) {
        // Removing texts moves the end tag's offset; the item count stays, since no <si> is
        // removed.
        empty_texts.apply(*shared);
        strings.end_tag = scan_shared_strings(*shared).end_tag;
    }
    // One AddedStrings serves every sheet, so the added indexes run on from one sheet to the next.
    AddedStrings added(exact, strings.items, strings.prefix);
    for (zip_int64_t i = 0; i < package.count(); ++i) {
        const QString name = package.name(i);
        // Only .xml parts under xl/worksheets/ are rewritten.
        if (!name.startsWith(QStringLiteral("xl/worksheets/")) || !name.endsWith(QStringLiteral(".xml"))) continue;
        std::optional<QByteArray> sheet = package.read(i, std::uint64_t(max_inflated_bytes));
        // A sheet that cannot be read within max_inflated_bytes is passed over and left to
        // liborcus as it is.
        if (!sheet) continue;
        if (!ends_whole(*sheet, "worksheet>")) refuse(spreadsheet_damaged_text());
        SheetEdits edits;
        rewrite_sheet(*sheet, edits, added);
        // An unchanged sheet is not written back into the package.
        if (edits.empty()) continue;
        edits.apply(*sheet);
        package.write(i, nullptr, std::move(*sheet));
    }
    if (added.empty()) {
        // Nothing was added, and the shared part is written back only when empty texts were taken
        // out of it.
        if (!empty_texts.empty()) package.write(existing, nullptr, std::move(*shared));
        return;
    }
    const QByteArray& items = added.items();
    if (existing >= 0) {
        // Items go right before the end tag, after the part's own items, so the indexes handed out
        // match their places.
        shared->insert(strings.end_tag, items);
        package.write(existing, nullptr, std::move(*shared));
        return;
    }
    // A new shared strings part, named in the workbook's relationships (first, so that it is read before the
    // sheets that refer to it) and in the content types.
    const zip_int64_t rels_index = package.find("xl/_rels/workbook.xml.rels");
    const zip_int64_t types_index = package.find("[Content_Types].xml");
    std::optional<QByteArray> rels = rels_index >= 0 ? package.read(rels_index, 16 * 1024 * 1024) : std::nullopt;
    std::optional<QByteArray> types = types_index >= 0 ? package.read(types_index, 16 * 1024 * 1024) : std::nullopt;
    // Without both the relationships and the content types, no part is added.
    if (!rels || !types) return;
    const qsizetype rels_open = rels->indexOf("<Relationships");
    const qsizetype rels_body = rels_open < 0 ? -1 : rels->indexOf('>', rels_open);
    const qsizetype types_end = types->lastIndexOf("</Types>");
    if (rels_body < 0 || types_end < 0) return;
    // Inserted just after the Relationships start tag's '>', ahead of every other relationship.
    rels->insert(rels_body + 1, "<Relationship Id=\"rIdInlineStrings\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                "sharedStrings\" Target=\"sharedStrings.xml\"/>");
    // Inserted before the last </Types> end tag.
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
    // Relationship targets are fixed before the parts are prepared.
    make_targets_relative(package);
    prepare_workbook_parts(package, exact);
}

} // namespace da
