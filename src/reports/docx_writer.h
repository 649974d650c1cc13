#pragma once

// A small writer of Word (DOCX) documents: headings, paragraphs and inline PNG pictures on top of a blank default
// document of our own. The same content always gives the same bytes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace da {

class AtomicFileWriter;
class DocxPictures;

// The document could not be built: a picture that is not a readable PNG, a bad argument, or the zip container.
class DocxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A document begun from the blank default: A4 portrait with 1-inch margins, the paragraph style "Normal" and the
// built-in heading styles "heading 1" and "heading 2" (style ids Heading1 and Heading2). Body text uses Calibri,
// and Arial for complex scripts such as Persian (Word's own choice for Arabic-script text, present on Windows).
//
// Texts are written as given, with two adjustments: a tab becomes a tab stop and a line break (LF, CR or CR LF)
// becomes a line break inside the paragraph; characters that XML 1.0 cannot carry (other control characters,
// unpaired surrogates, U+FFFE and U+FFFF) are each replaced by U+FFFD, the replacement character.
//
// A heading or paragraph whose text starts in a right-to-left script (Persian) is a right-to-left paragraph; its
// text is cut into runs of one direction each (`direction_runs`), the Persian ones marked right to left, so that a
// list of numbers or a file name inside it keeps its order. Headings stand at the right edge whatever their script.
class DocxDocument
{
public:
    // Appends a heading paragraph; `level` is 1 or 2 (std::invalid_argument otherwise).
    void add_heading(const QString& text, int level);

    // Appends a paragraph in the default style; an empty text gives an empty paragraph.
    void add_paragraph(const QString& text = {});

    // Reads the PNG file now and appends a paragraph holding it as one inline picture `width_inches` wide, its
    // height keeping the picture's aspect ratio (from its pixel size). Throws DocxError when the file cannot be
    // read or is not a PNG, or when the width is not a positive number. The picture's bytes are kept in a
    // temporary file of the document's own, not in memory: a report of a thousand figures holds hundreds of
    // megabytes of them.
    void add_picture(const QString& png_path, double width_inches);

    // Appends a table laid out from the right with the borders of the table style "Table Grid", which the package
    // then carries; the first row is the header, bold and repeated on every page. A cell whose text holds
    // right-to-left letters is a right-to-left paragraph; any other (a number, a list of numbers) a left-to-right
    // paragraph aligned to the right, so that its digits and commas keep their order. Cells are cut into runs as
    // paragraphs are. Rows shorter than the first
    // are padded with empty cells. std::invalid_argument for a table without rows or columns.
    void add_table(std::span<const QStringList> rows);

    // The blocks as added, for the PDF rendering of the same report.
    enum class BlockKind { Paragraph, Heading, Picture, Table };
    struct Block
    {
        BlockKind kind = BlockKind::Paragraph;
        QString text;
        int level = 0;
        int image = -1;                // the picture's index for image()
        qint64 cx = 0, cy = 0;         // picture extent in EMU
        std::vector<QStringList> rows; // a table's rows, the header first
    };
    const std::vector<Block>& blocks() const { return blocks_; }
    // The number of distinct pictures, and the PNG bytes of one, read back when asked for.
    int image_count() const;
    QByteArray image(int index) const;

    // The complete DOCX package. Throws DocxError if the container cannot be assembled.
    QByteArray to_bytes() const;

    // Writes the same package into the file being saved, the pictures streamed from where they are kept: the
    // package is never whole in memory. Throws DocxError, or FileError when the file cannot be written.
    void write_to(AtomicFileWriter& writer) const;

    // Writes the package to `path`, replacing the file only once everything is written (FileError on failure).
    void save(const QString& path) const;

private:
    QByteArray document_xml() const;
    QByteArray document_rels_xml() const;
    QByteArray content_types_xml() const;
    std::vector<QByteArray> xml_parts() const; // in the package's order

    std::vector<Block> blocks_;
    // Each distinct picture once, in order of first use. Copies of a document share it: it only grows, and a
    // picture keeps its index.
    std::shared_ptr<DocxPictures> pictures_;
};

} // namespace da
