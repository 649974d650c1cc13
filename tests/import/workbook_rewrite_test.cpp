// The rewriters that make a workbook's parts readable to liborcus, on small byte strings: the edits of a sheet's
// text, the XLSX sheet and shared strings, the OpenDocument content. Whole packages written by hand with Python's
// zipfile (make_hand_packages) then check that every construct reads as another program reads it.

#include "import/exact_numbers.h"
#include "import/import_texts.h"
#include "import/ods_normaliser.h"
#include "import/spreadsheet_import.h"
#include "import/xlsx_normaliser.h"
#include "import/xml_edits.h"
#include "values/atomic_file.h"
#include "values/number_forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace da {
namespace {

// Feeds small hand-built byte strings to the workbook rewriters and checks the exact bytes they
// give back, then reads whole packages from the test data directory through read_spreadsheet_file.
// SheetEdits collects byte ranges and rewrites a buffer in one pass. rewrite_sheet fills a
// SheetEdits and an AddedStrings, whose new items are numbered from 10 here and whose numbers are
// recorded in an ExactNumbers, so the helper rewritten() applies the edits only after the scan and
// reads the items last. The ODS tests go through plain_content with one shared ExactNumbers.
// Refusals in both formats are SpreadsheetError, and the tests compare their text word for word;
// main_ns is the namespace URI every synthetic XLSX part declares, either as the default namespace
// or under a prefix.
constexpr char main_ns[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

TEST(SheetEdits, ReplacementsAreMadeInOrderAndOverlapsLeftOut)
{
    struct Case
    {
        const char* what;
        std::vector<std::tuple<std::size_t, std::size_t, const char*>> edits;
        const char* expected;
    };
    // Each case starts from "abcdefgh", and each edit is a [start, end) byte range of that
    // original text; {1, 4, "X"} swaps "bcd" for "X", giving "aXefgh". Offsets never shift: "ZZ"
    // at 0..1 does not move the edit at 6..7. Of two overlapping edits, the one starting at 1 is
    // kept and the one starting at 2 is dropped. An edit whose end passes the 8-byte buffer is
    // dropped whole, not clipped.
    const std::vector<Case> cases = {
        {"none", {}, "abcdefgh"},
        {"shorter", {{1, 4, "X"}}, "aXefgh"},
        {"longer, given out of order", {{6, 7, "YYY"}, {0, 1, "ZZ"}}, "ZZbcdefYYYh"},
        {"an insertion", {{3, 3, "+"}}, "abc+defgh"},
        {"a deletion at the end", {{5, 8, ""}}, "abcde"},
        {"an overlap is left out", {{1, 4, "X"}, {2, 5, "Y"}}, "aXefgh"},
        {"past the end is left out", {{6, 20, "X"}}, "abcdefgh"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        SheetEdits edits;
        for (const auto& [start, end, text] : test.edits)
            edits.replace(start, end, std::string_view(text));
        QByteArray bytes = "abcdefgh";
        // apply rewrites bytes in place.
        edits.apply(bytes);
        EXPECT_EQ(bytes, QByteArray(test.expected));
    }
}

TEST(XmlTags, NamesKindsAndAttributesAsWritten)
{
    // The declaration, the comment holding "<c>" and the CDATA section holding "<c>" must all be
    // skipped, and the quoted '>' inside m must not end the start tag. So only the three element
    // tags are seen.
    const QByteArray text = "<?xml version=\"1.0\"?><!-- <c> --><x:a k='1' m = \"a>b\"><b/><![CDATA[<c>]]></x:a>";
    XmlTags tags(text);
    XmlTag tag;
    std::vector<std::pair<QByteArray, XmlTag::Kind>> seen;
    while (tags.next(tag))
        seen.emplace_back(tag.name.toByteArray(), tag.kind);
    const std::vector<std::pair<QByteArray, XmlTag::Kind>> expected = {
        {"x:a", XmlTag::Kind::Start}, {"b", XmlTag::Kind::Empty}, {"x:a", XmlTag::Kind::End}};
    EXPECT_EQ(seen, expected);
    // attribute_value gives the value without its quotes. It accepts either quote and spaces
    // around '=', and it tells an empty value ("") from an absent one (nullopt).
    const QByteArrayView start = "<x:a k='1' m = \"a>b\" n=\"\">";
    EXPECT_EQ(attribute_value(start, "k"), std::optional<QByteArrayView>("1"));
    EXPECT_EQ(attribute_value(start, "m"), std::optional<QByteArrayView>("a>b"));
    EXPECT_EQ(attribute_value(start, "n"), std::optional<QByteArrayView>(""));
    EXPECT_EQ(attribute_value(start, "x"), std::nullopt);
    // attributes_except keeps the remaining attributes verbatim, each with its leading space and
    // its own quotes.
    EXPECT_EQ(attributes_except(start, {"m"}), QByteArray(" k='1' n=\"\""));
    // Only prefixes bound to a listed URI are returned: the default namespace as an empty prefix,
    // others with their colon. z is bound to v and so is left out.
    EXPECT_EQ(namespace_prefixes(QByteArrayView("<a xmlns=\"u\"><b xmlns:q='u' xmlns:z=\"v\"/></a>"), {"u"}),
              (std::vector<QByteArray>{"", "q:"}));
}

// The sheet `rows` (inside <sheetData>, its elements prefixed `prefix`) after the rewrite, and the items it added
// from index 10 on.
struct Rewritten
{
    // The whole worksheet part, with the edits applied.
    QByteArray sheet;
    // The <si> elements added for new shared strings, joined, the first one being index 10.
    QByteArray items;
    // Records which added indexes came from number cells; the tests read it through number_string
    // and resolve.
    ExactNumbers exact;
};

Rewritten rewritten(const QByteArray& rows, const QByteArray& prefix = {})
{
    // The prefix carries its colon, so chopped(1) gives the name to bind: "x:" declares xmlns:x.
    // An empty prefix binds the main namespace as the default.
    const QByteArray ns = prefix.isEmpty() ? QByteArray(" xmlns=\"") + main_ns + '"'
                                           : " xmlns:" + prefix.chopped(1) + "=\"" + main_ns + '"';
    Rewritten result;
    result.sheet = '<' + prefix + "worksheet" + ns + "><" + prefix + "sheetData>" + rows + "</" + prefix +
                   "sheetData></" + prefix + "worksheet>";
    // New shared strings are numbered from 10, so the first added cell reads <v>10</v> and the
    // next <v>11</v>.
    AddedStrings added(result.exact, 10);
    SheetEdits edits;
    rewrite_sheet(result.sheet, edits, added);
    // The edits are applied only after the whole scan, so every range rewrite_sheet recorded
    // refers to the sheet as first built.
    edits.apply(result.sheet);
    result.items = added.items();
    return result;
}

TEST(XlsxRewrite, EachCellReadsAsWrittenOrIsGivenAsAString)
{
    struct Case
    {
        const char* what;
        QByteArray prefix;
        QByteArray rows;
        QByteArray expected_rows;
        QByteArray expected_items;
    };
    // A cell that is given a string gains t="s" and a <v> holding its new index, and its text goes
    // into a preserve-space <si>; any formula goes with it. A number that reads exactly is left
    // byte for byte, style included. Empty values lose their <v> and a shared-string type, but a
    // formula cell keeps its <f>. Missing positions are counted on from the previous cell, so the
    // unpositioned cell after D1 becomes E1 and the next row becomes row 2.
    const std::vector<Case> cases = {
        {"numbers liborcus reads exactly stay", "", "<row r=\"1\"><c r=\"A1\" s=\"2\"><v>12.5</v></c></row>",
         "<row r=\"1\"><c r=\"A1\" s=\"2\"><v>12.5</v></c></row>", ""},
        {"a number it would not read exactly becomes a string standing for it", "",
         "<row r=\"1\"><c r=\"A1\" s=\"2\"><v>0.30000000000000004</v></c></row>",
         "<row r=\"1\"><c r=\"A1\" s=\"2\" t=\"s\"><v>10</v></c></row>",
         "<si><t xml:space=\"preserve\">0.30000000000000004</t></si>"},
        {"so does one with a formula, which is dropped", "",
         "<row r=\"1\"><c r=\"B1\"><f>1/3</f><v>0.33333333333333331</v></c></row>",
         "<row r=\"1\"><c r=\"B1\" t=\"s\"><v>10</v></c></row>",
         "<si><t xml:space=\"preserve\">0.33333333333333331</t></si>"},
        {"no finite number becomes its text", "", "<row r=\"1\"><c r=\"A1\"><v>1e999</v></c></row>",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>10</v></c></row>", "<si><t xml:space=\"preserve\">1e999</t></si>"},
        {"an inline string becomes a shared one, runs joined and phonetic runs left out", "",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>he</t></r><r><rPr/><t xml:space=\"preserve\">llo"
         "</t></r><rPh><t>x</t></rPh></is></c></row>",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>10</v></c></row>", "<si><t xml:space=\"preserve\">hello</t></si>"},
        {"an empty inline string is an empty cell", "", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"/></row>",
         "<row r=\"1\"><c r=\"A1\"/></row>", ""},
        {"empty values are none", "",
         "<row r=\"1\"><c r=\"A1\"><v/></c><c r=\"B1\" s=\"1\"><v></v></c><c r=\"C1\" t=\"s\"><v/></c>"
         "<c r=\"D1\"><f>A1</f><v></v></c><c r=\"E1\"/></row>",
         "<row r=\"1\"><c r=\"A1\"/><c r=\"B1\" s=\"1\"/><c r=\"C1\"/><c r=\"D1\"><f>A1</f></c><c r=\"E1\"/></row>",
         ""},
        {"cells and rows without positions are given theirs", "",
         "<row><c><v>1</v></c><c/><c r=\"D1\"><v>2</v></c><c><v>3</v></c></row><row><c><v>4</v></c></row>",
         "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"/><c r=\"D1\"><v>2</v></c><c r=\"E1\"><v>3</v></c></row>"
         "<row r=\"2\"><c r=\"A2\"><v>4</v></c></row>",
         ""},
        {"any prefix the sheet declares", "x:",
         "<x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>height</x:t></x:is></x:c>"
         "<x:c r=\"B1\"><x:v>4503599627370496</x:v></x:c></x:row>",
         "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>10</x:v></x:c><x:c r=\"B1\" t=\"s\"><x:v>11</x:v></x:c></x:row>",
         "<si><t xml:space=\"preserve\">height</t></si><si><t xml:space=\"preserve\">4503599627370496</t></si>"},
        {"texts, booleans and errors stay", "",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"b\"><v>1</v></c><c r=\"C1\" t=\"e\">"
         "<v>#DIV/0!</v></c><c r=\"D1\" t=\"str\"><f>\"a\"</f><v>a</v></c></row>",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"b\"><v>1</v></c><c r=\"C1\" t=\"e\">"
         "<v>#DIV/0!</v></c><c r=\"D1\" t=\"str\"><f>\"a\"</f><v>a</v></c></row>",
         ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const Rewritten result = rewritten(test.rows, test.prefix);
        const QByteArray open = "sheetData>";
        // "sheetData>" is searched without its '<', so it also finds the prefixed open tag; the
        // rows are cut out between it and the matching end tag.
        const qsizetype begin = result.sheet.indexOf(open) + open.size();
        const qsizetype end = result.sheet.lastIndexOf("</" + test.prefix + "sheetData>");
        EXPECT_EQ(result.sheet.mid(begin, end - begin), test.expected_rows);
        EXPECT_EQ(result.items, test.expected_items);
    }
}

TEST(XlsxRewrite, StringsStandingForNumbersAreKnownByTheirIndexAlone)
{
    // A1's number becomes index 10, B1's inline text 11 and C1's number 12, although B1 and C1
    // hold the same digits.
    const Rewritten result =
        rewritten("<row r=\"1\"><c r=\"A1\"><v>1E-05</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>4503599627370496</t>"
                  "</is></c><c r=\"C1\"><v>4503599627370496</v></c></row>");
    // number_string(i) gives a number only for an index that was added for a number cell. Index 11
    // holds the same digits but came from a text, and 9 and 13 were never added.
    EXPECT_EQ(result.exact.number_string(10), std::optional(1e-05));
    EXPECT_EQ(result.exact.number_string(11), std::nullopt); // a text, though it reads as a number
    EXPECT_EQ(result.exact.number_string(12), std::optional(4503599627370496.0));
    EXPECT_EQ(result.exact.number_string(9), std::nullopt);
    EXPECT_EQ(result.exact.number_string(13), std::nullopt);
    // Nothing read as a number is mapped to another: there are no stand-ins in a workbook.
    EXPECT_EQ(result.exact.resolve(4503599627370496.0), 4503599627370496.0);
}

TEST(XlsxRewrite, ACellPastTheLastColumnIsRefusedAsSuch)
{
    // XFE1 names a column beyond XFD. In the second row, the unpositioned cell after XFD1 would
    // take the next column. Both must fail with the same message, whether the column was written
    // or counted.
    for (const QByteArray& rows : {QByteArray("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"),
                                   QByteArray("<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>")}) {
        try {
            rewritten(rows);
            ADD_FAILURE() << "read";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), past_last_column_text(16384));
        }
    }
    // Rows and cell positions count from 1, so row 0 and A0 are refused; only the error type is
    // checked here.
    EXPECT_THROW(rewritten("<row r=\"0\"><c><v>1</v></c></row>"), SpreadsheetError);
    EXPECT_THROW(rewritten("<row r=\"1\"><c r=\"A0\"><v>1</v></c></row>"), SpreadsheetError);
}

TEST(XlsxRewrite, SharedStringsCountEveryItemAndTakeTheirPrefix)
{
    struct Case
    {
        QByteArray part;
        std::size_t items;
        QByteArray prefix;
    };
    // items counts every <si>, whether empty (<si/>), spaced (<si >) or holding text, and an empty
    // sst gives 0. The prefix is taken from the root. end_tag is the offset of the root's end tag,
    // which here is the last "</" in the part.
    const std::vector<Case> cases = {
        {QByteArray("<sst xmlns=\"") + main_ns + "\"><si/><si><t>a</t></si><si ><t/></si></sst>", 3, ""},
        {QByteArray("<x:sst xmlns:x=\"") + main_ns + "\"><x:si><x:t>a</x:t></x:si><x:si/></x:sst>", 2, "x:"},
        {QByteArray("<sst xmlns=\"") + main_ns + "\"></sst>", 0, ""},
    };
    for (const Case& test : cases) {
        const SharedStringsPart scan = scan_shared_strings(test.part);
        EXPECT_EQ(scan.items, test.items) << test.part.toStdString();
        EXPECT_EQ(scan.prefix, test.prefix);
        EXPECT_EQ(scan.end_tag, test.part.lastIndexOf("</"));
    }
}

TEST(OdsRewrite, CellsAreMadePlainAndRepeatsCountedBeforeTheyAreWrittenOut)
{
    // Wraps the rows in the document, body, spreadsheet and table elements that plain_content
    // reads.
    const auto content = [](const QByteArray& rows) {
        return "<office:document-content><office:body><office:spreadsheet><table:table>" + rows +
               "</table:table></office:spreadsheet></office:body></office:document-content>";
    };
    const QByteArray cell = "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>";
    // One ExactNumbers is shared by every call below, so the mapping made by the second call is
    // what resolve reads afterwards.
    ExactNumbers exact;
    // A repeated row with a value is written out; a percentage becomes a float, a formula is dropped.
    const QByteArray plain = plain_content(
        content("<table:table-row table:number-rows-repeated=\"3\">" + cell +
                "</table:table-row>"
                "<table:table-row><table:table-cell table:formula=\"of:=1\" office:value-type=\"percentage\" "
                "office:value=\"0.5\"/></table:table-row>"),
        exact);
    // Three copies of the repeated row plus the plain second row make four rows, each written
    // without the repeat attribute.
    EXPECT_EQ(plain.count("<table:table-row>"), 4);
    EXPECT_FALSE(plain.contains("number-rows-repeated"));
    EXPECT_FALSE(plain.contains("formula"));
    EXPECT_TRUE(plain.contains("office:value-type=\"float\" office:value=\"0.5\""));
    // A number liborcus would not read exactly is a stand-in, read back as itself.
    const QByteArray exact_plain =
        plain_content(content("<table:table-row><table:table-cell office:value-type=\"float\" "
                              "office:value=\"0.30000000000000004\"/></table:table-row>"),
                      exact);
    // The inexact value is written as 4503599627370496, and resolve maps it back to
    // 0.30000000000000004.
    EXPECT_TRUE(exact_plain.contains("office:value=\"4503599627370496\""));
    EXPECT_EQ(exact.resolve(4503599627370496.0), 0.30000000000000004);
    // A thousand bytes of repeats that stand for millions of cells are refused in cells, before any is written.
    for (const QByteArray& rows :
         {QByteArray("<table:table-row table:number-rows-repeated=\"1048576\">") + cell + cell + "</table:table-row>",
          QByteArray(
              "<table:table-row table:number-rows-repeated=\"1000\"><table:table-cell office:value-type=\"float\" "
              "office:value=\"1\" table:number-columns-repeated=\"16384\"/></table:table-row>")}) {
        // The first body counts 2 cells × 1048576 rows = 2097152 cells, the second 16384 columns ×
        // 1000 rows = 16384000 cells. Both are refused with the message that names
        // max_repeated_cells.
        try {
            plain_content(content(rows), exact);
            ADD_FAILURE() << "read";
        } catch (const SpreadsheetError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), repeated_cells_text(max_repeated_cells));
        }
    }
    // Repeated rows without a value cost nothing and are left as they are.
    EXPECT_NO_THROW(plain_content(content("<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell/>"
                                          "</table:table-row>"),
                                  exact));
}

// The hand-written packages (make_hand_packages), read in every form.
QString hand_package(const char* name)
{
    // DA_TEST_DATA_DIR is joined to the subdirectory as a literal at compile time; the name is
    // read as Latin-1.
    return QStringLiteral(DA_TEST_DATA_DIR "/spreadsheets/") + QString::fromLatin1(name);
}

// Throws rather than returning nothing, so a missing sheet fails the test with its name.
const ImportedSheet& sheet_named(const std::vector<ImportedSheet>& sheets, const QString& name)
{
    for (const ImportedSheet& sheet : sheets)
        if (sheet.name == name) return sheet;
    throw std::runtime_error("no sheet " + name.toStdString());
}

TEST(HandWrittenPackages, AnEmptySharedStringBeforeInlineStringsKeepsEveryTextItsOwn)
{
    const std::vector<ImportedSheet> sheets =
        read_spreadsheet_file(hand_package("hand_empty_si.xlsx"), nullptr, ImportedItems::Cells);
    // One sheet and one column are expected. After the "group" header, the four cells must each
    // keep their own text, so no text takes the place of another.
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].columns.size(), 1u);
    EXPECT_EQ(sheets[0].columns[0].header, QStringLiteral("group"));
    // The empty item itself is an empty text.
    EXPECT_EQ(sheets[0].columns[0].cells, (std::vector<QString>{QStringLiteral("bb"), QStringLiteral("hello"),
                                                                QStringLiteral("hello"), QString()}));
}

TEST(HandWrittenPackages, APrefixedSheetKeepsItsNumbersWhateverTheOtherSheetHolds)
{
    // Each form reads the package afresh, and only the columns that form fills are compared.
    for (const ImportedItems form : {ImportedItems::Values, ImportedItems::Cells, ImportedItems::Texts}) {
        const std::vector<ImportedSheet> sheets =
            read_spreadsheet_file(hand_package("hand_prefixed_numbers.xlsx"), nullptr, form);
        ASSERT_EQ(sheets.size(), 2u);
        const ImportedColumn& plain = sheet_named(sheets, QStringLiteral("plain")).columns.at(0);
        const ImportedColumn& prefixed = sheet_named(sheets, QStringLiteral("prefixed")).columns.at(0);
        if (form == ImportedItems::Values) {
            EXPECT_EQ(plain.values, std::vector<double>{1e-05});
            EXPECT_EQ(prefixed.values, (std::vector<double>{4503599627370496.0, 0.30000000000000004}));
        } else if (form == ImportedItems::Cells) {
            // In Cells form, numbers come through cell_numbers, in the sheet's order.
            EXPECT_EQ(prefixed.cell_numbers, (std::vector<double>{4503599627370496.0, 0.30000000000000004}));
            // A number cell gives its value alone, without a text.
            EXPECT_EQ(prefixed.cells, std::vector<QString>(2));
        } else {
            EXPECT_EQ(plain.items, std::vector<QString>{QStringLiteral("1e-05")});
            // The large number is compared through format_round_trip, so this test does not fix
            // how it is spelled.
            EXPECT_EQ(prefixed.items, (std::vector<QString>{format_round_trip(4503599627370496.0),
                                                            QStringLiteral("0.30000000000000004")}));
        }
    }
}

TEST(HandWrittenPackages, InlineStringsOfAPrefixedSheetAreRead)
{
    const std::vector<ImportedSheet> sheets =
        read_spreadsheet_file(hand_package("hand_prefixed_inline.xlsx"), nullptr, ImportedItems::Values);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].columns.size(), 1u);
    const ImportedColumn& column = sheets[0].columns[0];
    EXPECT_EQ(column.header, QStringLiteral("height"));
    // Both inline strings of the prefixed sheet give numbers and none is left out.
    EXPECT_EQ(column.values, (std::vector<double>{170, 165.5}));
    EXPECT_EQ(column.left_out, 0u);
}

TEST(HandWrittenPackages, EveryOtherConstructReadsAsOpenpyxlReadsIt)
{
    const std::vector<ImportedSheet> sheets =
        read_spreadsheet_file(hand_package("hand_constructs.xlsx"), nullptr, ImportedItems::Values);
    ASSERT_EQ(sheets.size(), 1u);
    const std::vector<ImportedColumn>& columns = sheets[0].columns;
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].header, QStringLiteral("a"));
    EXPECT_EQ(columns[0].values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(columns[1].header, QStringLiteral("b"));
    // Column b has two numbers among its cells; two other cells are left out and two are blank.
    EXPECT_EQ(columns[1].values, (std::vector<double>{4, 6}));
    EXPECT_EQ(columns[1].left_out, 2u);
    EXPECT_EQ(columns[1].blank, 2u);
    EXPECT_EQ(columns[2].header, QStringLiteral("c"));
    EXPECT_EQ(columns[2].values, (std::vector<double>{7, 8, 9, 10}));
}

TEST(HandWrittenPackages, RepeatedRowsOfAFewBytesAreRefusedInCellsBeforeTheyAreWrittenOut)
{
    try {
        // Reading the whole ODS package is refused with the same message that plain_content gives.
        read_spreadsheet_file(hand_package("hand_repeated_rows.ods"), nullptr, ImportedItems::Values);
        ADD_FAILURE() << "read";
    } catch (const SpreadsheetError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), repeated_cells_text(max_repeated_cells));
    }
}

} // namespace
} // namespace da
