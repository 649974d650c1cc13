#include "reports/ui/report_pdf.h"

#include "reports/docx_writer.h"
#include "reports/reading_order.h"
#include "values/atomic_file.h"

#include <QBuffer>
#include <QImage>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

namespace da {

namespace {

// ---- Owners of the C libraries' objects ----

template <typename T, void (*Free)(T*)> struct Freer
{
    void operator()(T* object) const
    {
        if (object) Free(object);
    }
};
void unref_object(gpointer object)
{
    g_object_unref(object);
}
template <typename T> struct Unref
{
    void operator()(T* object) const
    {
        if (object) unref_object(object);
    }
};

using Surface = std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;
using FontDescription = std::unique_ptr<PangoFontDescription, Freer<PangoFontDescription, pango_font_description_free>>;
using LayoutIter = std::unique_ptr<PangoLayoutIter, Freer<PangoLayoutIter, pango_layout_iter_free>>;
using FontMap = std::unique_ptr<PangoFontMap, Unref<PangoFontMap>>;
using Context = std::unique_ptr<PangoContext, Unref<PangoContext>>;
using Layout = std::unique_ptr<PangoLayout, Unref<PangoLayout>>;

// ---- The page, in points ----

constexpr double page_width = 595; // A4, as whole points
constexpr double page_height = 842;
constexpr double margin = 72; // one inch
constexpr double text_width = page_width - 2 * margin;
constexpr double text_bottom = page_height - margin;
constexpr int pdf_dpi = 300;
constexpr int jpeg_quality = 94; // Qt's PDF writer's
constexpr double emu_per_point = 12700;

// Sizes and spacing as the Word document's styles give them.
constexpr double body_size = 11;
constexpr double paragraph_after = 8;
constexpr double heading_after = 4;
constexpr double cell_padding = 2.5;
constexpr double cell_line = 14; // one line of a table cell: Persian letters must not make their rows taller
constexpr double border_width = 0.25;

struct Colour
{
    double r, g, b;
};
constexpr Colour black{0, 0, 0};
constexpr Colour heading_colour{0x2F / 255.0, 0x54 / 255.0, 0x96 / 255.0};

double from_pango(int units)
{
    return double(units) / PANGO_SCALE;
}

// The family of the interface: Noto Sans for Latin, Noto Sans Arabic for Persian.
FontDescription font(double points, bool bold)
{
    FontDescription description(pango_font_description_from_string("Noto Sans, Noto Sans Arabic"));
    pango_font_description_set_size(description.get(), int(std::lround(points * PANGO_SCALE)));
    pango_font_description_set_weight(description.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return description;
}

// A text laid out in the direction of its paragraph; the runs of the other direction inside it are isolated, so that
// they keep their order, as the Word document keeps them in runs of their own.
QString text_in_reading_order(const QString& raw, bool right_to_left)
{
    QString text = raw;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator); // one paragraph, one direction
    QString out;
    out.reserve(text.size() + 8);
    for (const DirectionRun& run : direction_runs(text, right_to_left)) {
        const QString piece = text.mid(run.start, run.length);
        if (run.right_to_left == right_to_left)
            out += piece;
        else
            out += QChar(run.right_to_left ? 0x2067 : 0x2066) + piece + QChar(0x2069); // RLI or LRI ... PDI
    }
    return out;
}

// Glyphs are written to the PDF in the order they stand on the line, each cluster with the letters it shows, so that
// a reader of the PDF (poppler's pdftotext, a viewer's search) finds whole words and puts right-to-left ones back in
// reading order. Pango's own renderer writes right-to-left clusters backwards, which readers take apart letter by
// letter.
void show_line(cairo_t* cr, PangoLayoutLine* line, const char* text, double x, double baseline)
{
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    QByteArray letters;
    for (GSList* node = line->runs; node; node = node->next) {
        const auto* run = static_cast<PangoGlyphItem*>(node->data);
        const PangoItem* item = run->item;
        const PangoGlyphString* string = run->glyphs;
        const bool backwards = item->analysis.level % 2 == 1;
        glyphs.clear();
        clusters.clear();
        letters.clear();
        for (int i = 0; i < string->num_glyphs;) {
            const int cluster_start = string->log_clusters[i];
            int shown = 0;
            int j = i;
            for (; j < string->num_glyphs && string->log_clusters[j] == cluster_start; ++j) {
                const PangoGlyphInfo& info = string->glyphs[j];
                if (info.glyph != PANGO_GLYPH_EMPTY && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
                    glyphs.push_back({info.glyph, x + from_pango(info.geometry.x_offset),
                                      baseline + from_pango(info.geometry.y_offset)});
                    ++shown;
                }
                x += from_pango(info.geometry.width);
            }
            // The cluster's letters run to the start of the next cluster in reading order.
            int cluster_end = item->length;
            for (int k = 0; k < string->num_glyphs; ++k) {
                const int start = string->log_clusters[k];
                if (start > cluster_start && start < cluster_end) cluster_end = start;
            }
            if (shown > 0) {
                const char* begin = text + item->offset + cluster_start;
                const char* end = text + item->offset + cluster_end;
                const qsizetype before = letters.size();
                if (backwards) {
                    // Shown from the left, the letters of a right-to-left cluster are given last first too (a
                    // ligature such as lam-alef): the reader turns the whole line around.
                    for (const char* p = end; p > begin;) {
                        const char* previous = g_utf8_prev_char(p);
                        letters.append(previous, p - previous);
                        p = previous;
                    }
                } else {
                    letters.append(begin, end - begin);
                }
                clusters.push_back({int(letters.size() - before), shown});
            }
            i = j;
        }
        if (glyphs.empty()) continue;
        cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(item->analysis.font)));
        cairo_show_text_glyphs(cr, letters.constData(), int(letters.size()), glyphs.data(), int(glyphs.size()),
                               clusters.data(), int(clusters.size()), cairo_text_cluster_flags_t(0));
    }
}

enum class Align { Left, Right };

struct Picture
{
    QImage image;
    QByteArray jpeg; // the same picture as a JPEG file, or empty
};

// A laid-out text. A table cell's lines have a fixed height, its text in their middle: Persian letters, whose font is
// taller, must not make their rows taller than the others. Other texts keep pango's lines, as tall as their fonts.
struct Text
{
    Layout layout;
    double line = 0;     // the fixed height of a line, or 0
    double baseline = 0; // from the top of a fixed line
    double height() const
    {
        if (line > 0) return pango_layout_get_line_count(layout.get()) * line;
        int width = 0, height = 0;
        pango_layout_get_size(layout.get(), &width, &height);
        return from_pango(height);
    }
};

struct LineMetrics
{
    double height = 0;
    double ascent = 0;
};

class PdfReport
{
public:
    explicit PdfReport(QByteArray& out) : out_(out)
    {
        surface_.reset(cairo_pdf_surface_create_for_stream(&PdfReport::write, this, page_width, page_height));
        cr_.reset(cairo_create(surface_.get()));
        if (cairo_status(cr_.get()) != CAIRO_STATUS_SUCCESS) throw FileError("cannot start the PDF document");
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "Data Analyzer");
        fonts_.reset(pango_cairo_font_map_new());
        for (auto [context, direction] : {std::pair{&ltr_, PANGO_DIRECTION_LTR}, {&rtl_, PANGO_DIRECTION_RTL}}) {
            context->reset(pango_font_map_create_context(fonts_.get()));
            pango_cairo_context_set_resolution(context->get(), 72); // sizes in points are lengths on the page
            pango_context_set_base_dir(context->get(), direction);
            pango_cairo_update_context(cr_.get(), context->get());
        }
    }

    void set_title(const QString& title)
    {
        cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    }

    void add(const DocxDocument& document);

    void finish()
    {
        cr_.reset();
        cairo_surface_finish(surface_.get());
        const cairo_status_t status = cairo_surface_status(surface_.get());
        surface_.reset();
        if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
        if (status != CAIRO_STATUS_SUCCESS)
            throw FileError(std::string("cannot write the PDF document: ") + cairo_status_to_string(status));
    }

private:
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length)
    {
        static_cast<PdfReport*>(closure)->out_.append(reinterpret_cast<const char*>(data), qsizetype(length));
        return CAIRO_STATUS_SUCCESS;
    }

    // The line height and ascent of the Latin font at this size (a cell's text is centred by them).
    LineMetrics metrics(double points, bool bold)
    {
        const auto key = std::pair{points, bold};
        for (const auto& [known, value] : metrics_) {
            if (known == key) return value;
        }
        const FontDescription description = font(points, bold);
        PangoFontMetrics* found =
            pango_context_get_metrics(ltr_.get(), description.get(), pango_language_from_string("en"));
        const LineMetrics value{from_pango(pango_font_metrics_get_height(found)),
                                from_pango(pango_font_metrics_get_ascent(found))};
        pango_font_metrics_unref(found);
        metrics_.emplace_back(key, value);
        return value;
    }

    // The text laid out `width` wide (unwrapped when negative), aligned as asked or at the side its direction starts
    // from. A table cell has lines of a fixed height, its text in their middle.
    Text lay_out(const QString& text, double points, bool bold, double width, std::optional<Align> align = {},
                 bool cell = false)
    {
        const bool rtl = is_right_to_left_paragraph(text);
        Layout result(pango_layout_new(rtl ? rtl_.get() : ltr_.get()));
        pango_layout_set_auto_dir(result.get(), FALSE);
        const FontDescription description = font(points, bold);
        pango_layout_set_font_description(result.get(), description.get());
        pango_layout_set_width(result.get(), width < 0 ? -1 : int(std::lround(width * PANGO_SCALE)));
        pango_layout_set_wrap(result.get(), PANGO_WRAP_WORD_CHAR);
        const Align side = align.value_or(rtl ? Align::Right : Align::Left);
        pango_layout_set_alignment(result.get(), side == Align::Right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        const QByteArray utf8 = text_in_reading_order(text, rtl).toUtf8();
        pango_layout_set_text(result.get(), utf8.constData(), int(utf8.size()));
        if (!cell) return {std::move(result)};
        const LineMetrics line = metrics(points, bold);
        const double descent = line.height - line.ascent;
        return {std::move(result), cell_line, (cell_line + line.ascent - descent) / 2};
    }

    // Draws the text's lines from `top`, `left` being the left edge of its width.
    void draw(const Text& text, double left, double top, Colour colour)
    {
        cairo_set_source_rgb(cr_.get(), colour.r, colour.g, colour.b);
        const char* letters = pango_layout_get_text(text.layout.get());
        LayoutIter iter(pango_layout_get_iter(text.layout.get()));
        int index = 0;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
            const double baseline = text.line > 0 ? top + index * text.line + text.baseline
                                                  : top + from_pango(pango_layout_iter_get_baseline(iter.get()));
            show_line(cr_.get(), pango_layout_iter_get_line_readonly(iter.get()), letters, left + from_pango(logical.x),
                      baseline);
            ++index;
        } while (pango_layout_iter_next_line(iter.get()));
    }

    void new_page()
    {
        cairo_show_page(cr_.get());
        y_ = margin;
        spacing_ = 0;
    }

    // Room for `height` after the spacing before it: on this page, or from the top of the next, where a block keeps
    // its own space before it (a heading) and the document's first block has none.
    void make_room(double space_before, double height)
    {
        if (y_ > margin) {
            const double gap = std::max(spacing_, space_before);
            if (y_ + gap + height <= text_bottom) {
                y_ += gap;
                return;
            }
            new_page();
        }
        if (!first_block_) y_ += space_before;
        first_block_ = false;
    }

    // The height of a block's first piece, which a heading before it keeps on its page.
    double first_piece_height(const DocxDocument::Block& block);

    void add_heading(const DocxDocument::Block& block, double next_height);
    void add_paragraph(const DocxDocument::Block& block);
    void prepare_pictures(const DocxDocument& document);
    void add_picture(std::size_t index, const DocxDocument::Block& block);
    void add_table(const DocxDocument::Block& block);

    QByteArray& out_;
    std::vector<Picture> pictures_; // by block; declared first, as cairo reads them until the document is finished
    Surface surface_;
    Cairo cr_;
    FontMap fonts_;
    Context ltr_, rtl_;
    std::vector<std::pair<std::pair<double, bool>, LineMetrics>> metrics_;
    bool first_block_ = true;
    double y_ = margin;  // where the next block starts
    double spacing_ = 0; // the space the block above leaves under itself
};

double heading_size(int level)
{
    return level == 1 ? 16 : 13;
}
double heading_before(int level)
{
    return level == 1 ? 24 : 10;
}

void PdfReport::add_heading(const DocxDocument::Block& block, double next_height)
{
    // A heading stands at the right edge whatever its script, as in the Word document.
    const Text text = lay_out(block.text, heading_size(block.level), true, text_width, Align::Right);
    const double height = text.height();
    // It stays on the page of what follows it, unless that cannot share a page with anything.
    const double kept = next_height + height + heading_after <= text_bottom - margin ? next_height : 0;
    make_room(heading_before(block.level), height + heading_after + kept);
    draw(text, margin, y_, heading_colour);
    y_ += height;
    spacing_ = heading_after;
}

void PdfReport::add_paragraph(const DocxDocument::Block& block)
{
    const Text text = lay_out(block.text, body_size, false, text_width);
    const double height = text.height();
    make_room(0, height);
    draw(text, margin, y_, black);
    y_ += height;
    spacing_ = paragraph_after;
}

double picture_width(const DocxDocument::Block& block)
{
    return double(block.cx) / emu_per_point;
}
double picture_height(const DocxDocument::Block& block)
{
    return double(block.cy) / emu_per_point;
}

// The picture of a block as it goes into the PDF: decoded, and no larger than the page can show (a chart drawn at 8
// inches and shown at 6 has more pixels than that: at the PDF's resolution it looks the same and takes about half
// the bytes), with an opaque picture's JPEG form, which cairo writes as it is, as Qt's PDF writer did. Compressing
// the pixels is left to cairo only when there is no JPEG form. A null image when the PNG cannot be read.
Picture page_picture(const QByteArray& png, const DocxDocument::Block& block)
{
    Picture picture;
    QImage& image = picture.image;
    if (!image.loadFromData(png, "PNG")) return {};
    const QSize shown(int(std::lround(picture_width(block) / 72 * pdf_dpi)),
                      int(std::lround(picture_height(block) / 72 * pdf_dpi)));
    if (image.width() > shown.width() && image.height() > shown.height())
        image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The pixel layouts cairo reads as they are.
    const bool opaque = !image.hasAlphaChannel();
    image = image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (opaque) {
        QBuffer buffer(&picture.jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", jpeg_quality)) picture.jpeg.clear();
    }
    return picture;
}

void PdfReport::prepare_pictures(const DocxDocument& document)
{
    // Decoding the PNGs takes most of the time of a report with charts: it is shared among the processor's cores.
    const std::vector<DocxDocument::Block>& blocks = document.blocks();
    std::vector<std::size_t> pictures;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].kind == DocxDocument::BlockKind::Picture) pictures.push_back(i);
    }
    pictures_.assign(blocks.size(), Picture());
    std::atomic<std::size_t> next = 0;
    std::mutex failure_mutex;
    std::exception_ptr failure; // the first failure of any thread (want of memory, a picture that cannot be read back)
    const auto work = [&] {
        try {
            for (std::size_t k = next++; k < pictures.size(); k = next++) {
                const DocxDocument::Block& block = blocks[pictures[k]];
                pictures_[pictures[k]] = page_picture(document.image(block.image), block);
            }
        } catch (...) {
            const std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            next = pictures.size(); // the others stop at their next picture
        }
    };
    {
        const std::size_t workers =
            std::min<std::size_t>(pictures.size(), std::max(1u, std::thread::hardware_concurrency()));
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < workers; ++t)
            helpers.emplace_back(work);
        work();
    } // the helpers are joined here
    if (failure) std::rethrow_exception(failure);
    for (std::size_t i : pictures) {
        if (pictures_[i].image.isNull()) throw DocxError("a picture of the report cannot be read");
    }
}

void PdfReport::add_picture(std::size_t index, const DocxDocument::Block& block)
{
    const QImage& image = pictures_[index].image;
    const QByteArray& jpeg = pictures_[index].jpeg;
    const double width = picture_width(block);
    const double height = picture_height(block);
    // Cairo reads the pixels when it writes the document out; the image is kept until then.
    Surface pixels(cairo_image_surface_create_for_data(const_cast<uchar*>(image.constBits()),
                                                       image.format() == QImage::Format_RGB32 ? CAIRO_FORMAT_RGB24
                                                                                              : CAIRO_FORMAT_ARGB32,
                                                       image.width(), image.height(), int(image.bytesPerLine())));
    if (cairo_surface_status(pixels.get()) != CAIRO_STATUS_SUCCESS) throw std::bad_alloc();
    if (!jpeg.isEmpty() &&
        cairo_surface_set_mime_data(pixels.get(), CAIRO_MIME_TYPE_JPEG,
                                    reinterpret_cast<const unsigned char*>(jpeg.constData()),
                                    (unsigned long)jpeg.size(), nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        throw std::bad_alloc();

    make_room(0, height);
    cairo_t* cr = cr_.get();
    cairo_save(cr);
    cairo_translate(cr, margin, y_);
    cairo_scale(cr, width / image.width(), height / image.height());
    cairo_set_source_surface(cr, pixels.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    y_ += height;
    spacing_ = paragraph_after;
}

// The columns' widths: each its content's width when they all fit (the room left shared out in proportion), else
// an equal share for the wide ones, whose texts wrap.
std::vector<double> column_widths(const std::vector<double>& natural)
{
    const double total = std::accumulate(natural.begin(), natural.end(), 0.0);
    std::vector<double> widths = natural;
    if (total <= text_width && total > 0) {
        for (double& width : widths)
            width *= text_width / total;
        return widths;
    }
    double narrow = 0;
    std::size_t wide = 0;
    const double share = text_width / double(natural.size());
    for (double width : natural) {
        if (width <= share)
            narrow += width;
        else
            ++wide;
    }
    for (double& width : widths) {
        if (width > share) width = (text_width - narrow) / double(wide);
    }
    return widths;
}

void PdfReport::add_table(const DocxDocument::Block& block)
{
    const std::size_t columns = std::size_t(block.rows.front().size());
    const std::size_t rows = block.rows.size();
    const auto cell_text = [&](std::size_t r, std::size_t c) {
        const QStringList& row = block.rows[r];
        return qsizetype(c) < row.size() ? row[qsizetype(c)] : QString();
    };
    // Every cell stands at the right edge of its column: Persian starts there, numbers are aligned there.
    std::vector<double> natural(columns, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const Text text = lay_out(cell_text(r, c), body_size, r == 0, -1);
            int width = 0, height = 0;
            pango_layout_get_size(text.layout.get(), &width, &height);
            natural[c] = std::max(natural[c], from_pango(width) + 2 * cell_padding + border_width);
        }
    }
    const std::vector<double> widths = column_widths(natural);

    struct Row
    {
        std::vector<Text> cells;
        double height = 0;
    };
    const auto lay_out_row = [&](std::size_t r) {
        Row row;
        int lines = 1;
        for (std::size_t c = 0; c < columns; ++c) {
            row.cells.push_back(lay_out(cell_text(r, c), body_size, r == 0,
                                        std::max(1.0, widths[c] - 2 * cell_padding - border_width), Align::Right,
                                        true));
            lines = std::max(lines, pango_layout_get_line_count(row.cells.back().layout.get()));
        }
        row.height = lines * cell_line + 2 * (cell_padding + border_width);
        return row;
    };
    const auto draw_row = [&](const Row& row) {
        // The first column on the right, as in the Word table.
        double right = margin + text_width;
        cairo_t* cr = cr_.get();
        for (std::size_t c = 0; c < columns; ++c) {
            const double left = right - widths[c];
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, border_width);
            cairo_rectangle(cr, left, y_, widths[c], row.height);
            cairo_stroke(cr);
            draw(row.cells[c], left + cell_padding, y_ + cell_padding + border_width, black);
            right = left;
        }
        y_ += row.height;
    };

    const Row header = lay_out_row(0);
    make_room(0, header.height + (rows > 1 ? lay_out_row(1).height : 0));
    draw_row(header);
    for (std::size_t r = 1; r < rows; ++r) {
        const Row row = lay_out_row(r);
        // A row that does not fit starts the next page, under the header again.
        if (y_ + row.height > text_bottom && y_ > margin + header.height) {
            new_page();
            draw_row(header);
        }
        draw_row(row);
    }
    spacing_ = paragraph_after;
}

double PdfReport::first_piece_height(const DocxDocument::Block& block)
{
    switch (block.kind) {
    case DocxDocument::BlockKind::Heading:
        return heading_before(block.level) + lay_out(block.text, heading_size(block.level), true, text_width).height();
    case DocxDocument::BlockKind::Paragraph:
        return lay_out(block.text, body_size, false, text_width).height();
    case DocxDocument::BlockKind::Picture:
        return picture_height(block);
    case DocxDocument::BlockKind::Table:
        return 2 * (cell_line + 2 * (cell_padding + border_width)); // the header and the first row, one line each
    }
    return 0;
}

void PdfReport::add(const DocxDocument& document)
{
    prepare_pictures(document);
    const std::vector<DocxDocument::Block>& blocks = document.blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const DocxDocument::Block& block = blocks[i];
        switch (block.kind) {
        case DocxDocument::BlockKind::Heading:
            add_heading(block, i + 1 < blocks.size() ? first_piece_height(blocks[i + 1]) : 0);
            break;
        case DocxDocument::BlockKind::Paragraph:
            add_paragraph(block);
            break;
        case DocxDocument::BlockKind::Picture:
            add_picture(i, block);
            break;
        case DocxDocument::BlockKind::Table:
            add_table(block);
            break;
        }
    }
}

} // namespace

QByteArray report_pdf_bytes(const DocxDocument& document)
{
    QByteArray bytes;
    PdfReport report(bytes);
    for (const DocxDocument::Block& block : document.blocks()) {
        if (block.kind == DocxDocument::BlockKind::Heading) {
            report.set_title(block.text);
            break;
        }
    }
    report.add(document);
    report.finish();
    return bytes;
}

void save_report_pdf(const DocxDocument& document, const QString& path)
{
    write_file_atomically(path, report_pdf_bytes(document));
}

} // namespace da
