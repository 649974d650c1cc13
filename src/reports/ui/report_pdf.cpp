#include "reports/ui/report_pdf.h"

#include "reports/docx_writer.h"
#include "values/atomic_file.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace da {

namespace {

constexpr int pdf_dpi = 300;
constexpr double emu_per_inch = 914400;

bool has_rtl_letters(const QString& text)
{
    for (const QChar c : text) {
        if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) return true;
    }
    return false;
}

// A paragraph in a right-to-left script runs from the right edge; any other (numbers, chart names) is left to
// right, at the right edge in table cells and at the left edge elsewhere, as the Word document has it.
QTextBlockFormat block_format(const QString& text, bool in_table)
{
    QTextBlockFormat format;
    if (has_rtl_letters(text)) {
        format.setLayoutDirection(Qt::RightToLeft);
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    } else {
        format.setLayoutDirection(Qt::LeftToRight);
        format.setAlignment((in_table ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    }
    return format;
}

// Point sizes and spacing as the Word document's styles give them (in points).
QTextCharFormat text_format(double point_size, bool bold, const QColor& colour = Qt::black)
{
    QTextCharFormat format;
    QFont font = QGuiApplication::font();
    font.setPointSizeF(point_size);
    font.setBold(bold);
    format.setFont(font);
    format.setForeground(colour);
    return format;
}

double screen_dpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi) || !screen) return 96;
    return std::round(screen->logicalDotsPerInchY());
}

// Lengths of the text layout (margins, padding, borders): the layout scales them from the screen's resolution to
// the PDF's, as it does picture sizes.
double points_to_pixels(double points)
{
    return points * screen_dpi() / 72.0;
}

void add_block(QTextCursor& cursor, bool& first, const QTextBlockFormat& format, const QTextCharFormat& chars)
{
    if (first) {
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(chars);
        first = false;
    } else {
        cursor.insertBlock(format, chars);
    }
}

// In a right-to-left paragraph a list of numbers such as "[3.0, -1.0, 4.0]" would be laid out piece by piece from
// the right; isolated as left-to-right text it reads as written.
QString isolate_numbers(const QString& text)
{
    static const QRegularExpression numbers(
        QStringLiteral("[\\[(]?[-+]?[0-9](?:[^\\x{0590}-\\x{08FF}\\x{FB1D}-\\x{FEFC}]*[0-9])?[\\])]?"));
    QString out;
    qsizetype last = 0;
    for (auto it = numbers.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        out += QChar(0x2066) + match.captured() + QChar(0x2069); // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

void add_text(QTextCursor& cursor, const QString& text, const QTextCharFormat& chars)
{
    QString plain = has_rtl_letters(text) ? isolate_numbers(text) : text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', QChar::LineSeparator);
    plain.replace(u'\n', QChar::LineSeparator);
    cursor.insertText(plain, chars);
}

void build(QTextDocument& text, const DocxDocument& report)
{
    const QColor heading_colour(0x2F, 0x54, 0x96);
    const QTextCharFormat body = text_format(11, false);
    QTextCursor cursor(&text);
    bool first = true;
    for (const DocxDocument::Block& block : report.blocks()) {
        switch (block.kind) {
        case DocxDocument::BlockKind::Heading: {
            QTextBlockFormat format = block_format(block.text, false);
            format.setTopMargin(points_to_pixels(block.level == 1 ? 24 : 10));
            format.setBottomMargin(points_to_pixels(4));
            format.setHeadingLevel(block.level);
            format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            const QTextCharFormat chars = text_format(block.level == 1 ? 16 : 13, true, heading_colour);
            add_block(cursor, first, format, chars);
            add_text(cursor, block.text, chars);
            break;
        }
        case DocxDocument::BlockKind::Paragraph: {
            QTextBlockFormat format = block_format(block.text, false);
            format.setBottomMargin(points_to_pixels(8));
            add_block(cursor, first, format, body);
            add_text(cursor, block.text, body);
            break;
        }
        case DocxDocument::BlockKind::Picture: {
            QTextBlockFormat format;
            format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            format.setBottomMargin(points_to_pixels(8));
            add_block(cursor, first, format, body);
            const QUrl name(QStringLiteral("report-image:%1").arg(block.image));
            QImage image;
            if (!image.loadFromData(report.image(block.image), "PNG"))
                throw DocxError("a picture of the report cannot be read");
            // A chart drawn at 8 inches and shown at 6 has more pixels than the page can show: at the PDF's
            // resolution it looks the same and takes about half the bytes.
            const QSize shown(int(std::lround(double(block.cx) / emu_per_inch * pdf_dpi)),
                              int(std::lround(double(block.cy) / emu_per_inch * pdf_dpi)));
            if (image.width() > shown.width() && image.height() > shown.height())
                image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            text.addResource(QTextDocument::ImageResource, name, image);
            QTextImageFormat picture;
            picture.setName(name.toString());
            // Qt scales picture sizes from the screen's resolution to the PDF's; given in screen units they come
            // out at their size in inches.
            picture.setWidth(double(block.cx) / emu_per_inch * screen_dpi());
            picture.setHeight(double(block.cy) / emu_per_inch * screen_dpi());
            cursor.insertImage(picture);
            break;
        }
        case DocxDocument::BlockKind::Table: {
            QTextBlockFormat format;
            add_block(cursor, first, format, body);
            const int columns = int(block.rows.front().size());
            QTextTableFormat table_format;
            table_format.setBorder(points_to_pixels(0.25));
            table_format.setBorderBrush(Qt::black);
            table_format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            // Each cell draws its own frame: a row that ends a page is closed there (collapsed borders leave it
            // open, its bottom being the next row's top on the next page).
            table_format.setBorderCollapse(false);
            table_format.setCellPadding(points_to_pixels(2.5));
            table_format.setCellSpacing(0);
            table_format.setHeaderRowCount(1);
            table_format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table_format.setBottomMargin(points_to_pixels(8));
            QTextTable* table = cursor.insertTable(int(block.rows.size()), columns, table_format);
            for (int r = 0; r < int(block.rows.size()); ++r) {
                const QTextCharFormat chars = text_format(11, r == 0);
                for (int c = 0; c < columns; ++c) {
                    const QStringList& row = block.rows[std::size_t(r)];
                    const QString cell_text = c < row.size() ? row[c] : QString();
                    // The first column on the right, as in the Word table (Qt's table layout is left to right).
                    QTextCursor cell = table->cellAt(r, columns - 1 - c).firstCursorPosition();
                    // One line of a fixed height: Persian letters would make their rows taller than the others.
                    QTextBlockFormat cell_format = block_format(cell_text, true);
                    cell_format.setLineHeight(points_to_pixels(14), QTextBlockFormat::FixedHeight);
                    cell.setBlockFormat(cell_format);
                    add_text(cell, cell_text, chars);
                }
            }
            cursor.movePosition(QTextCursor::End);
            break;
        }
        }
    }
}

// A heading stays on the page of what follows it, as the Word heading styles keep it: a heading whose next block
// would begin on a later page starts that page.
void keep_headings_with_next(QTextDocument& text, double page_height)
{
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextBlock next = block.next();
        if (block.blockFormat().headingLevel() == 0 || !next.isValid()) continue;
        const QRectF heading = layout->blockBoundingRect(block);
        const QRectF following = layout->blockBoundingRect(next);
        if (std::floor(heading.top() / page_height) == std::floor((following.bottom() - 1) / page_height)) continue;
        if (following.height() > page_height) continue; // it cannot share a page with anything
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }
}

} // namespace

QByteArray report_pdf_bytes(const DocxDocument& document)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(pdf_dpi);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(1, 1, 1, 1), QPageLayout::Inch));
        writer.setCreator(QStringLiteral("Data Analyzer"));
        for (const DocxDocument::Block& block : document.blocks()) {
            if (block.kind == DocxDocument::BlockKind::Heading) {
                writer.setTitle(block.text);
                break;
            }
        }

        QTextDocument text;
        text.documentLayout()->setPaintDevice(&writer);
        text.setDocumentMargin(0);
        const QRectF page = writer.pageLayout().paintRectPixels(pdf_dpi);
        text.setPageSize(page.size());
        QFont font = QGuiApplication::font();
        font.setPointSizeF(11);
        text.setDefaultFont(font);
        build(text, document);
        keep_headings_with_next(text, page.height());

        QPainter painter;
        if (!painter.begin(&writer)) throw FileError("cannot start the PDF document");
        const int pages = text.pageCount();
        for (int p = 0; p < pages; ++p) {
            if (p > 0) writer.newPage();
            painter.save();
            const QRectF view(0, p * page.height(), page.width(), page.height());
            painter.translate(0, -view.top());
            text.drawContents(&painter, view);
            painter.restore();
        }
        painter.end();
    }
    return bytes;
}

void save_report_pdf(const DocxDocument& document, const QString& path)
{
    write_file_atomically(path, report_pdf_bytes(document));
}

} // namespace da
