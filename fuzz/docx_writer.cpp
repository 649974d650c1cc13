// Fuzzes the DOCX writer with documents made of headings and paragraphs of arbitrary texts.
//
// Input: a sequence of pieces, each a header byte h, a length byte n and n bytes of text (fewer at the end).
//   h & 3: 0 paragraph, 1 heading of level 1, 2 heading of level 2, 3 heading of a level the writer must refuse;
//   h & 4: the text is UTF-16 little-endian (unpaired surrogates reach the writer), otherwise UTF-8;
//   h & 8: for a paragraph, add_paragraph() without a text.
//
// Properties: an invalid level throws std::invalid_argument and adds nothing; to_bytes() gives the same bytes twice;
// they are a consistent zip archive whose entries all read back with their checksums; every XML part parses without
// error; the body holds the paragraphs in order with their heading styles and their texts, with tabs, line breaks
// and the characters XML cannot carry as the writer documents them; runs with white space at an end preserve it.

#include "reports/docx_writer.h"
#include "fuzz_support.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <zip.h>

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace da::fuzz;

namespace {

struct Block
{
    QString style; // "", "Heading1" or "Heading2"
    QString text;
};

std::string describe(const Block& block)
{
    return "[" + block.style.toStdString() + "] " + ::da::fuzz::describe(block.text);
}

// The text without the isolate marks (U+2066, U+2069) that the writer puts around a left-to-right stretch of a
// right-to-left paragraph: the words come back as they were given, only held in their order.
QString without_isolates(QString text)
{
    text.remove(QChar(0x2066));
    text.remove(QChar(0x2069));
    return text;
}

// The text as it must come back: tab kept, each line break (CR LF, CR or LF) as LF, and every character outside
// XML 1.0's range (other C0 controls, unpaired surrogates, U+FFFE, U+FFFF) as U+FFFD.
QString expected_text(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
        } else if (c == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\t' || c == u'\n') {
            out += QChar(c);
        } else if (c < 0x20 || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

// The archive's entries by name; fails the run when libzip finds it inconsistent or an entry unreadable.
std::map<std::string, QByteArray> unzip(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    FUZZ_CHECK(source != nullptr, std::string("zip source: ") + zip_error_strerror(&error));
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        fail("zip_open_from_source", zip_error_strerror(&error));
    }
    std::map<std::string, QByteArray> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        FUZZ_CHECK(zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0, std::string(zip_strerror(archive)));
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        FUZZ_CHECK(file != nullptr, std::string(stat.name) + ": " + zip_strerror(archive));
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        // Reading to the end makes libzip compare the CRC.
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        char extra;
        const zip_int64_t after = zip_fread(file, &extra, 1);
        FUZZ_CHECK(read == zip_int64_t(stat.size) && after == 0,
                   std::string(stat.name) + ": " + zip_error_strerror(zip_file_get_error(file)));
        zip_fclose(file);
        FUZZ_CHECK(entries.emplace(stat.name, data).second, std::string("entry twice: ") + stat.name);
    }
    zip_discard(archive);
    return entries;
}

// The body's paragraphs: style and text, w:tab as a tab and w:br as LF.
std::vector<Block> body_blocks(const QByteArray& document_xml)
{
    std::vector<Block> blocks;
    QXmlStreamReader xml(document_xml);
    bool in_text = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (xml.isStartElement()) {
            if (name == u"w:p") {
                blocks.emplace_back();
            } else if (name == u"w:pStyle") {
                FUZZ_CHECK(!blocks.empty(), std::string("style outside a paragraph"));
                blocks.back().style = xml.attributes().value(QLatin1String("w:val")).toString();
            } else if (name == u"w:t") {
                FUZZ_CHECK(!blocks.empty(), std::string("text outside a paragraph"));
                in_text = true;
                const bool preserved = xml.attributes().value(QLatin1String("xml:space")) == u"preserve";
                const QString text = xml.readElementText();
                in_text = false;
                // Word drops white space at the ends of a run's text unless it is marked as preserved.
                const bool space_at_end = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
                FUZZ_CHECK(preserved || !space_at_end, ::da::fuzz::describe(text));
                blocks.back().text += text;
            } else if (name == u"w:tab") {
                blocks.back().text += u'\t';
            } else if (name == u"w:br") {
                blocks.back().text += u'\n';
            }
        }
    }
    FUZZ_CHECK(!in_text && !xml.hasError(), "word/document.xml: " + xml.errorString().toStdString());
    return blocks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    da::DocxDocument document;
    std::vector<Block> expected;
    std::size_t pos = 0;
    for (int pieces = 0; pos + 2 <= size && pieces < 64; ++pieces) {
        const std::uint8_t header = data[pos];
        const std::size_t length = std::min<std::size_t>(data[pos + 1], size - pos - 2);
        const std::uint8_t* bytes = data + pos + 2;
        pos += 2 + length;
        const QString text = (header & 4) ? from_utf16(bytes, length) : from_utf8(bytes, length);
        switch (header & 3) {
        case 0:
            if (header & 8) {
                document.add_paragraph();
                expected.push_back({});
            } else {
                document.add_paragraph(text);
                expected.push_back({QString(), expected_text(text)});
            }
            break;
        case 1:
        case 2: {
            const int level = header & 3;
            document.add_heading(text, level);
            expected.push_back({QStringLiteral("Heading%1").arg(level), expected_text(text)});
            break;
        }
        default: {
            static constexpr int bad_levels[] = {0, 3, -1, std::numeric_limits<int>::min()};
            const int level = bad_levels[(header >> 4) & 3];
            bool refused = false;
            try {
                document.add_heading(text, level);
            } catch (const std::invalid_argument&) {
                refused = true;
            }
            FUZZ_CHECK(refused, "heading level " + std::to_string(level) + " was taken");
        }
        }
    }

    const QByteArray bytes = document.to_bytes();
    FUZZ_CHECK(document.to_bytes() == bytes, std::string("two calls gave different bytes"));

    const std::map<std::string, QByteArray> entries = unzip(bytes);
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml"})
        FUZZ_CHECK(entries.contains(part), std::string("no ") + part);
    for (const auto& [name, content] : entries) {
        if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
        QXmlStreamReader xml(content);
        while (!xml.atEnd())
            xml.readNext();
        FUZZ_CHECK(!xml.hasError(), name + ": " + xml.errorString().toStdString() + " at line " +
                                        std::to_string(xml.lineNumber()) + ", column " +
                                        std::to_string(xml.columnNumber()));
    }

    const std::vector<Block> blocks = body_blocks(entries.at("word/document.xml"));
    FUZZ_CHECK(blocks.size() == expected.size(),
               std::to_string(blocks.size()) + " paragraphs, expected " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        FUZZ_CHECK(blocks[i].style == expected[i].style &&
                       without_isolates(blocks[i].text) == without_isolates(expected[i].text),
                   "paragraph " + std::to_string(i) + ": " + describe(blocks[i]) + "\nexpected " +
                       describe(expected[i]));
    return 0;
}
