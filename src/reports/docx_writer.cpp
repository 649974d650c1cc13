/*
 * Builds word-processing (.docx) packages from an ordered list of blocks: headings, paragraphs,
 * tables and PNG pictures. The DocxDocument add methods append blocks; each picture is checked as
 * a PNG, sized in EMU, and stored once in a DocxPictures temporary file. When the document is
 * written, xml_parts renders six XML parts with XmlPart, package_entries pairs them with one entry
 * per stored picture, and zip_into hands them to libzip, which writes either into an in-memory
 * buffer (to_bytes) or, through FileDestination, into an AtomicFileWriter (write_to).
 * Right-to-left text is split into direction runs, and left-to-right runs that would be reordered
 * get isolate marks. A picture's store index ties together its block, its relationship id (rId3
 * on) and its media name (image1.png on).
 */
#include "reports/docx_writer.h"

#include "reports/reading_order.h"
#include "values/atomic_file.h"
#include "values/failure_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

namespace da {

namespace {

// Namespace URIs of the XML vocabularies used. Each one becomes an xmlns declaration on a part's
// root, or, for ns_pic, the graphicData uri.
constexpr auto ns_w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr auto ns_r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr auto ns_wp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr auto ns_a = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr auto ns_pic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr auto ns_package_rels = "http://schemas.openxmlformats.org/package/2006/relationships";
// Each relationship type URI is this base plus a suffix, such as "styles", "settings", "image" or
// "officeDocument".
constexpr auto rel_type_base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// DrawingML sizes are in EMU. One inch is 914400, so a 6-inch picture is 5486400 EMU wide.
constexpr qint64 emu_per_inch = 914400;

// Relationship ids of the fixed parts; pictures follow from rId3 on.
constexpr int first_image_relationship = 3;

// Maps a zero-based picture index to its relationship id: picture 0 is "rId3" and picture 1 is
// "rId4". These come after the styles (rId1) and settings (rId2) relationships that
// document_rels_xml writes.
QString image_relationship_id(int image)
{
    return QStringLiteral("rId%1").arg(image + first_image_relationship);
}
// Maps a zero-based index to a one-based file name: picture 0 is "image1.png". media_names,
// write_picture and document_rels_xml all use this mapping, so they stay in step through it.
QString image_part_name(int image)
{
    return QStringLiteral("image%1.png").arg(image + 1);
}

// An XML writer over a byte array with the declaration Word writes itself.
class XmlPart
{
public:
    // bytes_ is declared before xml_, so it already exists when the writer is given its address
    // here; swapping the two members would hand the writer an unconstructed array. The declaration
    // is written with standalone set.
    XmlPart() : xml_(&bytes_)
    {
        // No indentation or line breaks go between elements, so the bytes depend only on the calls
        // made.
        xml_.setAutoFormatting(false);
        xml_.writeStartDocument(QStringLiteral("1.0"), true);
    }
    QXmlStreamWriter& xml() { return xml_; }
    // Closes any elements still open, then returns the collected bytes.
    QByteArray finish()
    {
        xml_.writeEndDocument();
        return bytes_;
    }

    // <name attr1="v1" .../>
    void empty(const char* name, std::initializer_list<std::pair<const char*, QString>> attributes = {})
    {
        // The element's attributes are written right after its name, before any child content, as
        // XML requires.
        xml_.writeEmptyElement(QLatin1String(name));
        for (const auto& [key, value] : attributes)
            xml_.writeAttribute(QLatin1String(key), value);
    }
    // Leaves the element open, so each start needs a matching end; the "// w:..." notes on end
    // calls show which element each one closes.
    void start(const char* name, std::initializer_list<std::pair<const char*, QString>> attributes = {})
    {
        xml_.writeStartElement(QLatin1String(name));
        for (const auto& [key, value] : attributes)
            xml_.writeAttribute(QLatin1String(key), value);
    }
    void end() { xml_.writeEndElement(); }

private:
    QByteArray bytes_;
    QXmlStreamWriter xml_;
};

// Helpers that turn Latin-1 literals and integers into QString attribute values.
QString str(const char* text)
{
    return QString::fromLatin1(text);
}
QString num(qint64 value)
{
    return QString::number(value);
}

// XML 1.0 allows tab, LF, CR, U+0020..U+D7FF, U+E000..U+FFFD and the supplementary planes (as surrogate pairs).
QString xml_safe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A high surrogate followed by a low one is a valid supplementary character. Both halves
        // are copied, and the index skips past the low half.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        // Below U+0020 only tab, LF and CR pass. An unpaired surrogate of either half, U+FFFE and
        // U+FFFF are all replaced.
        const bool allowed = c == u'\t' || c == u'\n' || c == u'\r' ||
                             (c >= 0x20 && !QChar::isSurrogate(c) && c != 0xFFFE && c != 0xFFFF);
        out += allowed ? QChar(c) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

// Run properties: bold for a table's header, right to left for a run in a right-to-left script.
struct RunStyle
{
    bool bold = false;
    bool rtl = false;
};

// One run: text pieces, with tabs and line breaks as their own elements.
void write_run(XmlPart& part, const QString& text, RunStyle style)
{
    // Inside a run, the properties come first and the content follows.
    part.start("w:r");
    if (style.bold || style.rtl) {
        part.start("w:rPr");
        // w:bCs makes complex-script text bold as well, so a Persian header cell is bold like a
        // Latin one.
        if (style.bold) {
            part.empty("w:b");
            part.empty("w:bCs");
        }
        if (style.rtl) part.empty("w:rtl");
        part.end();
    }
    // piece_start marks the first character not yet written. flush emits the stretch up to end as
    // one w:t and skips empty stretches, so two control characters in a row produce no empty text
    // element.
    qsizetype piece_start = 0;
    auto flush = [&](qsizetype end) {
        if (end > piece_start) {
            // xml:space="preserve" keeps a piece's leading and trailing spaces, which a reader may
            // otherwise drop.
            part.start("w:t", {{"xml:space", str("preserve")}});
            part.xml().writeCharacters(text.mid(piece_start, end - piece_start));
            part.end();
        }
    };
    // Trace for "a\tb\r\nc": t("a"), tab, t("b"), a single br for the CR LF pair, then t("c"). A
    // lone CR or a lone LF also gives one br.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t' || c == u'\n' || c == u'\r') {
            flush(i);
            if (c == u'\t') {
                part.empty("w:tab");
            } else {
                part.empty("w:br");
                // CR LF counts as one break. Skipping the LF here keeps it from producing a second
                // br.
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            }
            piece_start = i + 1;
        }
    }
    flush(text.size());
    part.end(); // w:r
}

// Whether a left-to-right run inside a right-to-left paragraph would lose its order where the reader lays the whole
// paragraph out by the Unicode bidi algorithm, as LibreOffice does, whatever the runs say: a space or other neutral
// between its parts while no letter has come before it ("[52.35, 51.15]" would read "[51.15 ,52.35]", "1 a" would
// read "a 1"), a sign just before its first number ("-1.5" would read "1.5-"), or a percent or other sign of a
// number's unit (LibreOffice sets "95%" as "%95", although the algorithm keeps it). After a letter everything keeps
// its order, and so does a decimal point or thousands comma between two digits.
bool reorders_in_right_to_left_paragraph(const QString& run)
{
    // is_digit is false outside the run, so the neighbour checks at the first and last characters
    // need no separate bounds tests.
    auto is_digit = [&](qsizetype i) { return i >= 0 && i < run.size() && run[i].direction() == QChar::DirEN; };
    // part_before becomes true once a European digit has been seen, that is, once the run has a
    // first part whose order a later neutral could swap.
    bool part_before = false;
    for (qsizetype i = 0; i < run.size(); ++i) {
        switch (run[i].direction()) {
        case QChar::DirL:
            // A left-to-right letter ends the check, because from here on the run keeps its order.
            return false;
        case QChar::DirEN:
            part_before = true;
            continue;
        case QChar::DirNSM:
        case QChar::DirBN:
            continue;
        // A separator between two digits is skipped, such as the '.' in "1.5". A sign before any
        // digit, with a digit right after it, returns true: "-1.5" and "+5" do. A comma or colon
        // before any digit does not.
        case QChar::DirCS:
        case QChar::DirES:
            if (is_digit(i - 1) && is_digit(i + 1)) continue;
            if (!part_before && is_digit(i + 1) && run[i].direction() == QChar::DirES) return true;
            break;
        // A terminator reorders wherever it stands, so "95%" is isolated.
        case QChar::DirET:
            return true;
        default:
            break;
        }
        // Neutrals before the first digit change nothing, such as the "[" that opens a list. After
        // that, a neutral reorders only if a digit or a left-to-right letter follows somewhere
        // later. "[52.35, 51.15]" returns true at the ',' because '5' follows it, while "12,"
        // returns false.
        if (!part_before) continue;
        for (qsizetype k = i + 1; k < run.size(); ++k) {
            const QChar::Direction d = run[k].direction();
            if (d == QChar::DirL || d == QChar::DirEN) return true;
        }
    }
    return false;
}

// The runs of one paragraph, one for each stretch of one reading direction: in a right-to-left paragraph a list of
// numbers or a file name is a left-to-right run, which keeps its order; Persian words are right-to-left runs. A
// left-to-right run that the bidi algorithm would still reorder is also held in a left-to-right isolate (U+2066 ...
// U+2069) inside its run, invisible marks that every reader honours.
void write_runs(XmlPart& part, const QString& raw_text, bool right_to_left_paragraph, bool bold = false)
{
    // The text is cleaned before it is split, so the offsets direction_runs returns index the same
    // string that mid() reads.
    const QString text = xml_safe(raw_text);
    // Each run gives a start, a length and whether it is right to left; they come from
    // reading_order.h.
    for (const DirectionRun& run : direction_runs(text, right_to_left_paragraph)) {
        QString piece = text.mid(run.start, run.length);
        // Only a left-to-right run inside a right-to-left paragraph is checked. In a left-to-right
        // paragraph, and for a right-to-left run, the text goes out unchanged.
        if (right_to_left_paragraph && !run.right_to_left && reorders_in_right_to_left_paragraph(piece))
            piece = QChar(0x2066) + piece + QChar(0x2069); // LRI ... PDI
        // Every run of the paragraph shares the bold flag; only the direction changes from run to
        // run.
        write_run(part, piece, {.bold = bold, .rtl = run.right_to_left});
    }
}

// Writes one inline picture as its own run. doc_pr_id serves as both the docPr and the cNvPr id.
// image picks the relationship id and part name. cx and cy, in EMU, are written as both the extent
// and the transform size.
void write_picture(XmlPart& part, int doc_pr_id, int image, qint64 cx, qint64 cy)
{
    part.start("w:r");
    part.start("w:drawing");
    part.start("wp:inline", {{"distT", str("0")}, {"distB", str("0")}, {"distL", str("0")}, {"distR", str("0")}});
    part.empty("wp:extent", {{"cx", num(cx)}, {"cy", num(cy)}});
    part.empty("wp:effectExtent", {{"l", str("0")}, {"t", str("0")}, {"r", str("0")}, {"b", str("0")}});
    // The name is only a label, such as "Picture 1" for the first picture placed in the document.
    part.empty("wp:docPr", {{"id", num(doc_pr_id)}, {"name", QStringLiteral("Picture %1").arg(doc_pr_id)}});
    part.start("wp:cNvGraphicFramePr");
    // noChangeAspect locks the aspect ratio when the picture is resized in an editor.
    part.empty("a:graphicFrameLocks", {{"noChangeAspect", str("1")}});
    part.end();
    part.start("a:graphic");
    part.start("a:graphicData", {{"uri", str(ns_pic)}});
    part.start("pic:pic");
    part.start("pic:nvPicPr");
    part.empty("pic:cNvPr", {{"id", num(doc_pr_id)}, {"name", image_part_name(image)}});
    part.empty("pic:cNvPicPr");
    part.end();
    part.start("pic:blipFill");
    // r:embed points the drawing at the image relationship that document_rels_xml writes for the
    // same index.
    part.empty("a:blip", {{"r:embed", image_relationship_id(image)}});
    part.start("a:stretch");
    part.empty("a:fillRect");
    part.end();
    part.end(); // pic:blipFill
    part.start("pic:spPr");
    part.start("a:xfrm");
    part.empty("a:off", {{"x", str("0")}, {"y", str("0")}});
    part.empty("a:ext", {{"cx", num(cx)}, {"cy", num(cy)}});
    part.end();
    part.start("a:prstGeom", {{"prst", str("rect")}});
    part.empty("a:avLst");
    part.end();
    part.end(); // pic:spPr
    part.end(); // pic:pic
    part.end(); // a:graphicData
    part.end(); // a:graphic
    part.end(); // wp:inline
    part.end(); // w:drawing
    part.end(); // w:r
}

// Whether the text holds a letter of a right-to-left script (Arabic, Persian, Hebrew...).
bool has_rtl_letters(const QString& text)
{
    // Returns true at the first character of bidi class R or AL. Digits, Latin letters and
    // neutrals alone give false, so "12.5" and "" both count as left to right.
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The width of the text area of the page: A4 less two 1-inch margins, in twentieths of a point.
constexpr int text_width_twips = 11906 - 2 * 1440;

void write_table(XmlPart& part, const std::vector<QStringList>& rows)
{
    // The first row fixes the column count, which add_table keeps at least one. Later rows with
    // fewer cells are padded with empty cells, and cells beyond that count are not written.
    const qsizetype columns = rows.front().size();
    // Each column gets an equal share, rounded down: 9026 twips over 3 columns is 3008 each.
    const QString column_width = num(text_width_twips / columns);
    part.start("w:tbl");
    part.start("w:tblPr");
    part.empty("w:tblStyle", {{"w:val", str("TableGrid")}});
    part.empty("w:bidiVisual"); // the first column on the right
    part.empty("w:tblW", {{"w:w", str("0")}, {"w:type", str("auto")}});
    part.empty("w:tblLook", {{"w:val", str("04A0")},
                             {"w:firstRow", str("1")},
                             {"w:lastRow", str("0")},
                             {"w:firstColumn", str("1")},
                             {"w:lastColumn", str("0")},
                             {"w:noHBand", str("0")},
                             {"w:noVBand", str("1")}});
    part.end(); // w:tblPr
    part.start("w:tblGrid");
    for (qsizetype c = 0; c < columns; ++c)
        part.empty("w:gridCol", {{"w:w", column_width}});
    part.end();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        part.start("w:tr");
        // Only the first row is marked as a header row, which repeats at the top of each page the
        // table spans; its cells are also written bold.
        if (r == 0) {
            part.start("w:trPr");
            part.empty("w:tblHeader");
            part.end();
        }
        for (qsizetype c = 0; c < columns; ++c) {
            const QString text = c < rows[r].size() ? rows[r][c] : QString();
            // Direction is chosen for each cell from its own text, so one table can mix
            // right-to-left and left-to-right cells.
            const bool rtl = has_rtl_letters(text);
            part.start("w:tc");
            part.start("w:tcPr");
            // dxa is twentieths of a point, the same unit as the grid widths.
            part.empty("w:tcW", {{"w:w", column_width}, {"w:type", str("dxa")}});
            part.end();
            part.start("w:p");
            part.start("w:pPr");
            // A right-to-left paragraph starts at the right edge; any other is aligned there.
            if (rtl)
                part.empty("w:bidi");
            else
                part.empty("w:jc", {{"w:val", str("right")}});
            part.end();
            // A padded cell still gets its paragraph, even though its text is empty.
            write_runs(part, text, rtl, r == 0);
            part.end(); // w:p
            part.end(); // w:tc
        }
        part.end(); // w:tr
    }
    part.end(); // w:tbl
}

// TableNormal is the default table style that TableGrid is based on. It sets no indent, with cell
// margins of 108 twips left and right and none at top and bottom.
void write_table_styles(XmlPart& part)
{
    part.start("w:style", {{"w:type", str("table")}, {"w:default", str("1")}, {"w:styleId", str("TableNormal")}});
    part.empty("w:name", {{"w:val", str("Normal Table")}});
    part.empty("w:uiPriority", {{"w:val", str("99")}});
    part.empty("w:semiHidden");
    part.empty("w:unhideWhenUsed");
    part.start("w:tblPr");
    part.empty("w:tblInd", {{"w:w", str("0")}, {"w:type", str("dxa")}});
    part.start("w:tblCellMar");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"}) {
        // The third character of the name tells the side: 't' of "w:top" and 'b' of "w:bottom" are
        // vertical, while 'l' and 'r' are horizontal.
        const bool vertical = side[2] == 't' || side[2] == 'b';
        part.empty(side, {{"w:w", str(vertical ? "0" : "108")}, {"w:type", str("dxa")}});
    }
    part.end(); // w:tblCellMar
    part.end(); // w:tblPr
    part.end(); // w:style

    part.start("w:style", {{"w:type", str("table")}, {"w:styleId", str("TableGrid")}});
    part.empty("w:name", {{"w:val", str("Table Grid")}});
    part.empty("w:basedOn", {{"w:val", str("TableNormal")}});
    part.empty("w:uiPriority", {{"w:val", str("39")}});
    part.start("w:pPr");
    // Cells get tighter paragraph spacing than the document default of 160 after.
    part.empty("w:spacing",
               {{"w:before", str("40")}, {"w:after", str("40")}, {"w:line", str("240")}, {"w:lineRule", str("auto")}});
    part.end();
    part.start("w:tblPr");
    part.start("w:tblBorders");
    // Every outer edge and inside line is single; w:sz counts eighths of a point, so 4 is half a
    // point.
    for (const char* edge : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        part.empty(edge,
                   {{"w:val", str("single")}, {"w:sz", str("4")}, {"w:space", str("0")}, {"w:color", str("auto")}});
    part.end(); // w:tblBorders
    part.end(); // w:tblPr
    part.end(); // w:style
}

// The table styles are written only for a document with a table: one without keeps the bytes it always had.
QByteArray styles_xml(bool with_table_styles)
{
    // In order, the part holds the document defaults, the Normal paragraph style, the two heading
    // styles, the default character style and, when there is a table, the two table styles.
    XmlPart part;
    part.start("w:styles", {{"xmlns:w", str(ns_w)}});

    part.start("w:docDefaults");
    part.start("w:rPrDefault");
    part.start("w:rPr");
    part.empty("w:rFonts", {{"w:ascii", str("Calibri")},
                            {"w:eastAsia", str("Calibri")},
                            {"w:hAnsi", str("Calibri")},
                            {"w:cs", str("Arial")}});
    // Sizes are in half-points, so 22 is 11 points, for both Latin and complex-script text.
    part.empty("w:sz", {{"w:val", str("22")}});
    part.empty("w:szCs", {{"w:val", str("22")}});
    // By default, right-to-left text is tagged as Persian and Latin text as US English.
    part.empty("w:lang", {{"w:val", str("en-US")}, {"w:eastAsia", str("en-US")}, {"w:bidi", str("fa-IR")}});
    part.end();
    part.end(); // w:rPrDefault
    part.start("w:pPrDefault");
    part.start("w:pPr");
    part.empty("w:spacing", {{"w:after", str("160")}, {"w:line", str("259")}, {"w:lineRule", str("auto")}});
    part.end();
    part.end(); // w:pPrDefault
    part.end(); // w:docDefaults

    part.start("w:style", {{"w:type", str("paragraph")}, {"w:default", str("1")}, {"w:styleId", str("Normal")}});
    part.empty("w:name", {{"w:val", str("Normal")}});
    part.empty("w:qFormat");
    part.end();

    // One entry for each level add_heading accepts. Levels 1 and 2 become Heading1 and Heading2,
    // the ids document_xml builds with "Heading%1".
    struct Heading
    {
        const char* id;
        const char* name;
        const char* space_before;
        const char* outline_level;
        const char* size;
    };
    for (const Heading& h :
         {Heading{"Heading1", "heading 1", "480", "0", "32"}, Heading{"Heading2", "heading 2", "200", "1", "26"}}) {
        part.start("w:style", {{"w:type", str("paragraph")}, {"w:styleId", str(h.id)}});
        part.empty("w:name", {{"w:val", str(h.name)}});
        part.empty("w:basedOn", {{"w:val", str("Normal")}});
        part.empty("w:next", {{"w:val", str("Normal")}});
        part.empty("w:uiPriority", {{"w:val", str("9")}});
        part.empty("w:unhideWhenUsed");
        part.empty("w:qFormat");
        part.start("w:pPr");
        // keepNext keeps a heading on the same page as the paragraph after it, and keepLines keeps
        // the heading itself unbroken.
        part.empty("w:keepNext");
        part.empty("w:keepLines");
        part.empty("w:spacing", {{"w:before", str(h.space_before)}, {"w:after", str("80")}});
        // Outline levels count from zero, so Heading1 is level 0.
        part.empty("w:outlineLvl", {{"w:val", str(h.outline_level)}});
        part.end();
        part.start("w:rPr");
        part.empty("w:b");
        part.empty("w:bCs");
        part.empty("w:color", {{"w:val", str("2F5496")}});
        part.empty("w:sz", {{"w:val", str(h.size)}});
        part.empty("w:szCs", {{"w:val", str(h.size)}});
        part.end();
        part.end(); // w:style
    }

    part.start("w:style",
               {{"w:type", str("character")}, {"w:default", str("1")}, {"w:styleId", str("DefaultParagraphFont")}});
    part.empty("w:name", {{"w:val", str("Default Paragraph Font")}});
    part.empty("w:uiPriority", {{"w:val", str("1")}});
    part.empty("w:semiHidden");
    part.empty("w:unhideWhenUsed");
    part.end();

    if (with_table_styles) write_table_styles(part);

    part.end(); // w:styles
    return part.finish();
}

QByteArray settings_xml()
{
    XmlPart part;
    part.start("w:settings", {{"xmlns:w", str(ns_w)}});
    // The default tab stop is 720 twips, half an inch.
    part.empty("w:defaultTabStop", {{"w:val", str("720")}});
    part.empty("w:characterSpacingControl", {{"w:val", str("doNotCompress")}});
    // Without this Word opens the file in compatibility mode.
    part.start("w:compat");
    part.empty("w:compatSetting", {{"w:name", str("compatibilityMode")},
                                   {"w:uri", str("http://schemas.microsoft.com/office/word")},
                                   {"w:val", str("15")}});
    part.end();
    part.end();
    return part.finish();
}

// The package's root relationships hold only the main document, as rId1.
QByteArray package_rels_xml()
{
    XmlPart part;
    part.start("Relationships", {{"xmlns", str(ns_package_rels)}});
    part.empty("Relationship", {{"Id", str("rId1")},
                                {"Type", str(rel_type_base) + QStringLiteral("officeDocument")},
                                {"Target", str("word/document.xml")}});
    part.end();
    return part.finish();
}

// Pixel size from the IHDR chunk, which a PNG file must begin with right after its signature.
bool png_pixel_size(const QByteArray& bytes, quint32& width, quint32& height)
{
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr unsigned char ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // 33 bytes cover the 8-byte signature, the 8-byte chunk header, the 13 bytes of IHDR data and
    // its 4-byte CRC, which is not checked. Width is then bytes 16 to 19 and height bytes 20 to
    // 23, both big-endian.
    if (bytes.size() < 33) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (!std::equal(std::begin(signature), std::end(signature), b) ||
        !std::equal(std::begin(ihdr), std::end(ihdr), b + 8))
        return false;
    // For example, the bytes 00 00 03 20 give 800.
    auto be32 = [](const unsigned char* p) {
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    };
    width = be32(b + 16);
    height = be32(b + 20);
    // The format limits both to 2^31 - 1.
    return width > 0 && height > 0 && width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu;
}

// Deleters for unique_ptr. zip_discard closes an archive without writing it, and zip_source_free
// drops one reference to a source.
struct ZipDeleter
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct SourceDeleter
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// Turns a libzip error into a DocxError that names the step, for example "cannot assemble the
// document (open): " followed by libzip's message.
[[noreturn]] void zip_failure(const char* what, zip_error_t* error)
{
    const std::string reason = zip_error_strerror(error);
    throw DocxError(std::string("cannot assemble the document (") + what + "): " + reason);
}

// One part of the package: its bytes, or a picture streamed from the file that keeps it.
struct ZipEntry
{
    // name and data point into vectors owned by the caller of package_entries; to_bytes and
    // write_to keep those vectors alive until zip_into returns.
    const char* name;
    const QByteArray* data;
    // Whether the part is deflated or stored.
    bool compress;
    QString file; // with `data` null: the part is `size` bytes of this file from `offset`
    qint64 offset = 0;
    qint64 size = 0;
};

// Writes the entries as a package into `destination`, a source libzip can write (it is freed with the archive).
void zip_into(zip_source_t* destination, const std::vector<ZipEntry>& entries)
{
    // If opening fails, libzip has not taken the destination, so it is freed here. After a
    // successful open the archive owns it, and zip_discard frees it with the archive on a later
    // throw.
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_t, ZipDeleter> archive(zip_open_from_source(destination, ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        zip_source_free(destination);
        zip_failure("open", &error);
    }

    // A fixed time stamp (1980-01-01 00:00, the earliest the format knows) keeps the bytes reproducible.
    constexpr zip_uint16_t dos_time = 0;
    // In a DOS date, the years since 1980 sit in bits 9 and up, the month in bits 5 to 8 and the
    // day in bits 0 to 4: here year offset 0, month 1, day 1.
    constexpr zip_uint16_t dos_date = (0 << 9) | (1 << 5) | 1;
    // A regular file that all can read and only its owner can write. The Unix mode goes in the
    // high 16 bits of the external attributes.
    constexpr zip_uint32_t unix_mode = 0100644;
    for (const ZipEntry& entry : entries) {
#ifdef Q_OS_WIN
        const QByteArray file_name = entry.file.toUtf8(); // libzip takes UTF-8 names on Windows
#else
        // encodeName gives the file name in the local 8-bit form.
        const QByteArray file_name = QFile::encodeName(entry.file);
#endif
        // A buffer source reads the part's bytes in place without freeing them, so they must
        // outlive zip_close. A file source reads size bytes from offset in the pictures' temporary
        // file when the archive is written.
        zip_source_t* source =
            entry.data ? zip_source_buffer(archive.get(), entry.data->constData(), zip_uint64_t(entry.data->size()), 0)
                       : zip_source_file(archive.get(), file_name.constData(), zip_uint64_t(entry.offset), entry.size);
        if (!source) zip_failure(entry.name, zip_get_error(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), entry.name, source, ZIP_FL_ENC_UTF_8);
        // If adding fails, the archive has not taken the source, so it is freed here; once added,
        // the archive owns it.
        if (index < 0) {
            zip_source_free(source);
            zip_failure(entry.name, zip_get_error(archive.get()));
        }
        // Compression, time stamp and mode are set for each entry, and any failure aborts the
        // whole package.
        const auto i = zip_uint64_t(index);
        // Pictures are compressed already; storing them saves time and nothing else.
        if (zip_set_file_compression(archive.get(), i, entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) < 0 ||
            zip_file_set_dostime(archive.get(), i, dos_time, dos_date, 0) < 0 ||
            zip_file_set_external_attributes(archive.get(), i, 0, ZIP_OPSYS_UNIX, unix_mode << 16) < 0)
            zip_failure(entry.name, zip_get_error(archive.get()));
    }
    // libzip reads every source and writes the archive at zip_close, so errors from picture reads
    // or from the destination come up here.
    if (zip_close(archive.get()) < 0) zip_failure("write", zip_get_error(archive.get()));
    (void)archive.release(); // closed successfully, which also freed it
}

QByteArray zip_entries(const std::vector<ZipEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable in-memory source, owned by buffer.
    std::unique_ptr<zip_source_t, SourceDeleter> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) zip_failure("buffer", &error);
    // The archive must not free the buffer when it closes: its bytes are read back afterwards.
    zip_source_keep(buffer.get());
    // With keep, the reference count is two: the archive's close drops one, and buffer's deleter
    // drops the last when this function returns.
    zip_into(buffer.get(), entries);

    // Reads the finished archive back: it seeks to the end for the size, then reads that many
    // bytes at once. A failed step or a short read closes the source and throws with libzip's
    // message.
    zip_source_t* src = buffer.get();
    if (zip_source_open(src) < 0) zip_failure("read back", zip_source_error(src));
    QByteArray bytes;
    bool read = false;
    if (zip_source_seek(src, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(src);
        if (size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0) {
            bytes.resize(qsizetype(size));
            read = zip_source_read(src, bytes.data(), zip_uint64_t(size)) == size;
        }
    }
    if (!read) {
        const std::string reason = zip_error_strerror(zip_source_error(src));
        zip_source_close(src);
        throw DocxError("cannot assemble the document (read back): " + reason);
    }
    zip_source_close(src);
    return bytes;
}

// A file being saved as libzip's destination: it writes each entry, then seeks back to complete its header. A
// failure of the file is kept to be thrown as it is once libzip has given up.
struct FileDestination
{
    // error is what libzip reads back through ZIP_SOURCE_ERROR, and failure holds the writer's own
    // exception. end is the furthest byte written, the base for a seek from the end, because
    // seeking back to patch headers leaves the current position below it.
    AtomicFileWriter& writer;
    zip_error_t error;
    std::exception_ptr failure;
    qint64 end = 0;

    // Keeps the writer's exception and reports a generic write error to libzip, which then fails.
    // write_to rethrows the kept exception instead of libzip's message.
    zip_int64_t failed(std::exception_ptr what)
    {
        failure = std::move(what);
        zip_error_set(&error, ZIP_ER_WRITE, EIO);
        return -1;
    }

    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_STAT:
            // Nothing to read back: the package is made anew.
            zip_error_set(&error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        // The writer is already open when the source is made, so beginning and committing need
        // nothing here; committing the file itself is the caller's job.
        case ZIP_SOURCE_BEGIN_WRITE:
        case ZIP_SOURCE_COMMIT_WRITE:
        case ZIP_SOURCE_ROLLBACK_WRITE: // the writer's owner discards the temporary file
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        // The offsets libzip records in the headers come from here, so they are positions in the
        // writer's file.
        case ZIP_SOURCE_TELL_WRITE:
            return writer.position();
        case ZIP_SOURCE_WRITE:
            try {
                writer.write(static_cast<const char*>(data), qint64(length));
                // A write may follow a seek back, so end keeps the maximum position rather than
                // the latest.
                end = std::max(end, writer.position());
                return zip_int64_t(length);
            } catch (...) {
                return failed(std::current_exception());
            }
        case ZIP_SOURCE_SEEK_WRITE: {
            const auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error);
            if (!seek) return -1;
            // SEEK_SET counts from 0, SEEK_CUR from the writer's position and SEEK_END from end.
            // With end at 5000, a seek of -22 from the end goes to 4978.
            const qint64 base = seek->whence == SEEK_SET ? 0 : seek->whence == SEEK_CUR ? writer.position() : end;
            try {
                writer.seek(base + seek->offset);
                return 0;
            } catch (...) {
                return failed(std::current_exception());
            }
        }
        // Any other command fails as unsupported.
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    // The C callback libzip calls. self is the FileDestination given to
    // zip_source_function_create, which must outlive the archive.
    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<FileDestination*>(self)->handle(data, length, command);
    }
};

} // namespace

// The pictures of a document in a temporary file, each distinct picture once (told apart by its SHA-256).
class DocxPictures
{
public:
    // Returns the picture's index in the store. An identical picture added again gets its first
    // index back and is not written twice: adding A, B, A returns 0, 1, 0 and stores two pictures.
    // Each new picture is appended at the end of the file and flushed, so libzip, which opens the
    // file by name, sees it.
    int add(const QByteArray& bytes)
    {
        const std::lock_guard lock(mutex_);
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        if (const auto found = known_.constFind(digest); found != known_.cend()) return *found;
        if (!file_.isOpen()) {
            // QTemporaryFile fills in the XXXXXX to make a unique name in the system's temporary
            // directory, and removes the file along with the object.
            file_.setFileTemplate(QDir(QDir::tempPath()).filePath(QStringLiteral("data-analyzer-pictures-XXXXXX")));
            if (!file_.open()) throw DocxError("cannot keep the pictures: " + file_.errorString().toStdString());
        }
        const qint64 offset = file_.size();
        if (!file_.seek(offset) || file_.write(bytes) != bytes.size() || !file_.flush())
            throw DocxError("cannot keep the pictures: " + file_.errorString().toStdString());
        // Indices are dense and follow the order of first appearance, which is how media names and
        // relationship ids are numbered.
        const int index = int(stored_.size());
        stored_.push_back({offset, bytes.size()});
        known_.insert(digest, index);
        return index;
    }

    int count() const
    {
        const std::lock_guard lock(mutex_);
        return int(stored_.size());
    }

    QByteArray read(int index) const
    {
        // Seeking and reading happen under the lock, because file_ has a single position shared by
        // all callers.
        const std::lock_guard lock(mutex_);
        const Stored& stored = stored_.at(std::size_t(index));
        if (!file_.seek(stored.offset)) throw DocxError("cannot read the pictures back");
        QByteArray bytes = file_.read(stored.size);
        if (bytes.size() != stored.size) throw DocxError("cannot read the pictures back");
        return bytes;
    }

    // The part of each picture, read from the file as the package is written.
    void add_entries(const std::vector<QByteArray>& names, std::vector<ZipEntry>& entries) const
    {
        // Each picture's entry names the temporary file, its offset and its size, and is stored
        // uncompressed. names needs at least one name for each stored picture.
        const std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < stored_.size(); ++i)
            entries.push_back(
                {names[i].constData(), nullptr, false, file_.fileName(), stored_[i].offset, stored_[i].size});
    }

private:
    struct Stored
    {
        qint64 offset;
        qint64 size;
    };
    // The lock guards file_, stored_ and known_. file_ and mutex_ are mutable so that const reads
    // can seek and lock.
    mutable std::mutex mutex_;
    mutable QTemporaryFile file_;
    std::vector<Stored> stored_;
    QHash<QByteArray, int> known_;
};

namespace {

// Listed in the order xml_parts returns its parts; package_entries pairs the two lists by index.
const char* const xml_part_names[] = {"[Content_Types].xml",          "_rels/.rels",     "word/document.xml",
                                      "word/_rels/document.xml.rels", "word/styles.xml", "word/settings.xml"};

std::vector<QByteArray> media_names(int count)
{
    // For example, 2 gives "word/media/image1.png" and "word/media/image2.png", matching the
    // relationship targets "media/imageN.png" relative to word/.
    std::vector<QByteArray> names;
    for (int i = 0; i < count; ++i)
        names.push_back(("word/media/" + image_part_name(i)).toLatin1());
    return names;
}

// The entries of the package: the XML parts (the content types first, as Office itself writes them), then the
// pictures. They point into `parts` and `media`.
std::vector<ZipEntry> package_entries(const std::vector<QByteArray>& parts, const std::vector<QByteArray>& media,
                                      const DocxPictures* pictures)
{
    // parts may be no longer than xml_part_names. Each entry points at an element of parts, so
    // parts must stay unchanged until the package is written.
    std::vector<ZipEntry> entries;
    for (std::size_t i = 0; i < parts.size(); ++i)
        entries.push_back({xml_part_names[i], &parts[i], true, {}, 0, 0});
    if (pictures) pictures->add_entries(media, entries);
    return entries;
}

} // namespace

void DocxDocument::add_heading(const QString& text, int level)
{
    // Only these two levels have styles, Heading1 and Heading2.
    if (level != 1 && level != 2) throw std::invalid_argument("heading level must be 1 or 2");
    Block block;
    block.kind = BlockKind::Heading;
    block.text = text;
    block.level = level;
    blocks_.push_back(std::move(block));
}

void DocxDocument::add_paragraph(const QString& text)
{
    Block block;
    block.text = text;
    blocks_.push_back(std::move(block));
}

void DocxDocument::add_table(std::span<const QStringList> rows)
{
    // A first row with no cells would make the column count zero, and write_table divides the text
    // width by that count.
    if (rows.empty() || rows.front().isEmpty()) throw std::invalid_argument("a table needs a row and a column");
    Block block;
    block.kind = BlockKind::Table;
    block.rows.assign(rows.begin(), rows.end());
    blocks_.push_back(std::move(block));
}

void DocxDocument::add_picture(const QString& png_path, double width_inches)
{
    // Written this way so that NaN also fails, since NaN > 0 is false; isfinite catches infinity.
    if (!(width_inches > 0) || !std::isfinite(width_inches))
        throw DocxError("picture width must be a positive number of inches");
    QFile file(png_path);
    if (!file.open(QIODevice::ReadOnly))
        throw DocxError(
            QStringLiteral("cannot read picture %1: %2").arg(isolated(png_path), file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    // readAll reports no error itself, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError)
        throw DocxError(
            QStringLiteral("cannot read picture %1: %2").arg(isolated(png_path), file.errorString()).toStdString());
    quint32 width_px = 0, height_px = 0;
    // Only the signature and the IHDR pixel size are checked; the rest of the file is kept as it
    // was read.
    if (!png_pixel_size(bytes, width_px, height_px))
        throw DocxError(QStringLiteral("picture %1 is not a PNG file").arg(isolated(png_path)).toStdString());

    // For example, 6 inches gives 5486400 EMU. A width that rounds below 1 EMU or above 1e12 is
    // refused.
    const double cx_exact = std::round(width_inches * double(emu_per_inch));
    if (cx_exact < 1 || cx_exact > 1e12) throw DocxError("picture width out of range");
    // cy below is cx scaled by height over width, rounded half up in integer division by adding
    // the width and dividing by twice the width, and never less than 1. For 800 by 600 pixels at 6
    // inches: (5486400 * 600 * 2 + 800) / 1600 = 4114800.
    const auto cx = qint64(cx_exact);
    // Rounded to the nearest EMU; the product fits comfortably in 64 bits.
    const qint64 cy = std::max<qint64>(1, (cx * qint64(height_px) * 2 + qint64(width_px)) / (2 * qint64(width_px)));

    // The same picture twice is stored once, as Word does.
    if (!pictures_) pictures_ = std::make_shared<DocxPictures>();
    // The block keeps only the store index, so the same picture placed twice shares one media part
    // but gets its own drawing.
    const int image = pictures_->add(bytes);

    Block block;
    block.kind = BlockKind::Picture;
    block.image = image;
    block.cx = cx;
    block.cy = cy;
    blocks_.push_back(std::move(block));
}

// Renders the blocks in order. A table goes straight into the body, and every other block is
// wrapped in one paragraph. Pictures get drawing ids from 1 in order of placement, separate from
// their store index.
QByteArray DocxDocument::document_xml() const
{
    XmlPart part;
    part.start("w:document", {{"xmlns:w", str(ns_w)},
                              {"xmlns:r", str(ns_r)},
                              {"xmlns:wp", str(ns_wp)},
                              {"xmlns:a", str(ns_a)},
                              {"xmlns:pic", str(ns_pic)}});
    part.start("w:body");
    int doc_pr_id = 0;
    for (const Block& block : blocks_) {
        if (block.kind == BlockKind::Table) {
            write_table(part, block.rows);
            continue;
        }
        part.start("w:p");
        switch (block.kind) {
        case BlockKind::Heading: {
            // A heading stands at the right edge: a right-to-left one starts there, any other is aligned there.
            const bool rtl = is_right_to_left_paragraph(block.text);
            part.start("w:pPr");
            part.empty("w:pStyle", {{"w:val", QStringLiteral("Heading%1").arg(block.level)}});
            if (rtl)
                part.empty("w:bidi");
            else
                part.empty("w:jc", {{"w:val", str("right")}});
            part.end();
            write_runs(part, block.text, rtl);
            break;
        }
        case BlockKind::Paragraph: {
            // A left-to-right paragraph gets no paragraph properties, unlike a heading, which is
            // aligned right when it is not right to left.
            const bool rtl = is_right_to_left_paragraph(block.text);
            if (rtl) {
                part.start("w:pPr");
                part.empty("w:bidi");
                part.end();
            }
            write_runs(part, block.text, rtl);
            break;
        }
        case BlockKind::Picture:
            write_picture(part, ++doc_pr_id, block.image, block.cx, block.cy);
            break;
        // Tables are handled before the paragraph opens; this case only completes the switch.
        case BlockKind::Table:
            break;
        }
        part.end(); // w:p
    }
    // A4 portrait, 1-inch margins.
    part.start("w:sectPr");
    // Sizes are in twips: the page is 11906 by 16838, with 1440 (one inch) on each side. These
    // must agree with text_width_twips.
    part.empty("w:pgSz", {{"w:w", str("11906")}, {"w:h", str("16838")}});
    part.empty("w:pgMar", {{"w:top", str("1440")},
                           {"w:right", str("1440")},
                           {"w:bottom", str("1440")},
                           {"w:left", str("1440")},
                           {"w:header", str("708")},
                           {"w:footer", str("708")},
                           {"w:gutter", str("0")}});
    part.empty("w:cols", {{"w:space", str("708")}});
    part.empty("w:docGrid", {{"w:linePitch", str("360")}});
    part.end(); // w:sectPr
    part.end(); // w:body
    part.end(); // w:document
    return part.finish();
}

// rId1 and rId2 are fixed. One image relationship follows for each stored picture, not for each
// placement.
QByteArray DocxDocument::document_rels_xml() const
{
    XmlPart part;
    part.start("Relationships", {{"xmlns", str(ns_package_rels)}});
    part.empty(
        "Relationship",
        {{"Id", str("rId1")}, {"Type", str(rel_type_base) + QStringLiteral("styles")}, {"Target", str("styles.xml")}});
    part.empty("Relationship", {{"Id", str("rId2")},
                                {"Type", str(rel_type_base) + QStringLiteral("settings")},
                                {"Target", str("settings.xml")}});
    for (int i = 0; i < image_count(); ++i) {
        part.empty("Relationship", {{"Id", image_relationship_id(i)},
                                    {"Type", str(rel_type_base) + QStringLiteral("image")},
                                    {"Target", QStringLiteral("media/") + image_part_name(i)}});
    }
    part.end();
    return part.finish();
}

// The png default covers every picture part. XML parts without an override, such as the
// relationship parts, take the rels or generic xml defaults.
QByteArray DocxDocument::content_types_xml() const
{
    XmlPart part;
    part.start("Types", {{"xmlns", str("http://schemas.openxmlformats.org/package/2006/content-types")}});
    part.empty("Default", {{"Extension", str("rels")},
                           {"ContentType", str("application/vnd.openxmlformats-package.relationships+xml")}});
    part.empty("Default", {{"Extension", str("xml")}, {"ContentType", str("application/xml")}});
    part.empty("Default", {{"Extension", str("png")}, {"ContentType", str("image/png")}});
    const QString wordml = str("application/vnd.openxmlformats-officedocument.wordprocessingml.");
    part.empty("Override", {{"PartName", str("/word/document.xml")},
                            {"ContentType", wordml + QStringLiteral("document.main+xml")}});
    part.empty("Override",
               {{"PartName", str("/word/styles.xml")}, {"ContentType", wordml + QStringLiteral("styles+xml")}});
    part.empty("Override",
               {{"PartName", str("/word/settings.xml")}, {"ContentType", wordml + QStringLiteral("settings+xml")}});
    part.end();
    return part.finish();
}

int DocxDocument::image_count() const
{
    // Zero until the first picture is added, which is when the store is made.
    return pictures_ ? pictures_->count() : 0;
}

QByteArray DocxDocument::image(int index) const
{
    // Valid indices run from 0 to image_count() - 1, the indices add_picture stored.
    if (index < 0 || index >= image_count()) throw std::out_of_range("no such picture");
    return pictures_->read(index);
}

QByteArray DocxDocument::to_bytes() const
{
    // The XML parts and media names are locals here because the entries point into them until
    // zip_entries returns.
    const std::vector<QByteArray> parts = xml_parts();
    const std::vector<QByteArray> media = media_names(image_count());
    return zip_entries(package_entries(parts, media, pictures_.get()));
}

void DocxDocument::write_to(AtomicFileWriter& writer) const
{
    const std::vector<QByteArray> parts = xml_parts();
    const std::vector<QByteArray> media = media_names(image_count());
    // destination lives in this frame for the whole zip_into call, which closes the archive before
    // returning.
    FileDestination destination{writer, {}, {}, 0};
    zip_error_init(&destination.error);
    // If zip_into throws after opening, discarding the archive frees this source; on success
    // zip_close frees it. The writer is left uncommitted either way.
    zip_source_t* source = zip_source_function_create(&FileDestination::callback, &destination, nullptr);
    if (!source) throw DocxError("cannot assemble the document (destination)");
    try {
        zip_into(source, package_entries(parts, media, pictures_.get()));
    } catch (const DocxError&) {
        zip_error_fini(&destination.error);
        // A failure of the writer itself is rethrown as it was, in place of libzip's generic write
        // error.
        if (destination.failure) std::rethrow_exception(destination.failure);
        throw;
    }
    zip_error_fini(&destination.error);
}

std::vector<QByteArray> DocxDocument::xml_parts() const
{
    // The table styles are included only when some block is a table.
    const bool has_table =
        std::any_of(blocks_.begin(), blocks_.end(), [](const Block& block) { return block.kind == BlockKind::Table; });
    // This order must match xml_part_names: content types, root relationships, document, document
    // relationships, styles, settings.
    return {content_types_xml(), package_rels_xml(),    document_xml(),
            document_rels_xml(), styles_xml(has_table), settings_xml()};
}

void DocxDocument::save(const QString& path) const
{
    // The commit runs only after the whole package is written; a throw from write_to skips it.
    AtomicFileWriter writer(path);
    write_to(writer);
    writer.commit();
}

} // namespace da
