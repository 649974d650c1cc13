#include "charts/ui/chart_export.h"

#include "charts/ui/figures.h"
#include "values/failure_text.h"

#include <QFile>
#include <QThreadPool>
#include <libdeflate.h>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

using namespace Qt::StringLiterals;

namespace da {

namespace {

constexpr double export_scale = chart_export_dpi / figure_dpi;
constexpr int crop_margin_px = chart_export_dpi / 10; // 0.1 inch
constexpr QRgb paper = 0xffffffff;
const int dots_per_meter = int(std::lround(chart_export_dpi / 0.0254));

// The figure drawn at three times its logical size, every line and text scaled with it. `buffer` is
// painted over when it has the right size: big fresh images cost more in page faults than in painting.
QImage render_full(QCustomPlot& figure, QImage buffer = {})
{
    const int width = std::max(1, figure.width());
    const int height = std::max(1, figure.height());
    const QSize size(int(std::lround(width * export_scale)), int(std::lround(height * export_scale)));
    if (buffer.size() != size || buffer.format() != QImage::Format_RGB32) buffer = QImage(size, QImage::Format_RGB32);
    // No picture for want of memory is no fault of the chart: the whole work stops and says why.
    if (buffer.isNull()) throw std::bad_alloc();
    buffer.fill(paper);
    QCPPainter painter(&buffer);
    painter.setMode(QCPPainter::pmNonCosmetic);
    painter.scale(export_scale, export_scale);
    figure.toPainter(&painter, width, height);
    painter.end();
    return buffer;
}

// The rectangle of pixels that are not the white paper, or a null rectangle when all are.
QRect drawn_area(const QImage& image)
{
    int top = -1;
    int bottom = -1;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == paper)
            ++first;
        if (first == image.width()) continue;
        int last = image.width() - 1;
        while (row[last] == paper)
            --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// What is written: the drawing plus the margin, which may reach past the rendering (white paper there).
QRect export_rect(const QImage& full)
{
    QRect drawn = drawn_area(full);
    if (drawn.isNull()) drawn = full.rect();
    return drawn.adjusted(-crop_margin_px, -crop_margin_px, crop_margin_px, crop_margin_px);
}

// Calls row(y, pixels, count) for each row of `target`, with the part that lies inside `full`; the
// caller pads the rest with paper.
template <typename RowFunction> void for_each_target_row(const QImage& full, const QRect& target, RowFunction row)
{
    const QRect source = target & full.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        if (y < source.top() || y > source.bottom()) {
            row(y - target.top(), nullptr, 0, 0);
            continue;
        }
        const auto* pixels = reinterpret_cast<const QRgb*>(full.constScanLine(y)) + source.left();
        row(y - target.top(), pixels, source.left() - target.left(), source.width());
    }
}

QImage cropped_copy(const QImage& full, const QRect& target)
{
    QImage cropped(target.size(), QImage::Format_RGB32);
    if (cropped.isNull()) throw std::bad_alloc();
    cropped.fill(paper);
    for_each_target_row(full, target, [&](int y, const QRgb* pixels, int offset, int count) {
        if (pixels) std::copy(pixels, pixels + count, reinterpret_cast<QRgb*>(cropped.scanLine(y)) + offset);
    });
    cropped.setDotsPerMeterX(dots_per_meter);
    cropped.setDotsPerMeterY(dots_per_meter);
    return cropped;
}

std::uint32_t crc32_of(const char* data, qsizetype size)
{
    return libdeflate_crc32(0, data, std::size_t(size));
}

// libdeflate at its fastest level: about twice as fast as zlib's, which dominates the time of a report.
struct CompressorDeleter
{
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

QByteArray zlib_stream(const QByteArray& rows)
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(libdeflate_alloc_compressor(1));
    if (!compressor) throw std::bad_alloc();
    QByteArray out;
    out.resize(qsizetype(libdeflate_zlib_compress_bound(compressor.get(), std::size_t(rows.size()))));
    const std::size_t size = libdeflate_zlib_compress(compressor.get(), rows.constData(), std::size_t(rows.size()),
                                                      out.data(), std::size_t(out.size()));
    if (size == 0) throw ChartError(u"the chart picture could not be compressed"_s);
    out.resize(qsizetype(size));
    return out;
}

void append_u32(QByteArray& out, std::uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void append_chunk(QByteArray& out, const char (&type)[5], const char* data, qsizetype size)
{
    append_u32(out, std::uint32_t(size));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, size);
    append_u32(out, crc32_of(out.constData() + start, size + 4));
}

// An 8-bit RGB PNG of the image with its resolution recorded. Qt's own writer lets libpng try every row
// filter on every row and cannot take a stream deflated elsewhere; unfiltered rows deflated at the fastest
// level make files about as small for charts, which are mostly flat colour.
QByteArray encode_png(const QImage& full, const QRect& target, QByteArray& rows)
{
    const int width = target.width();
    const int height = target.height();
    const qsizetype row_bytes = 1 + 3 * qsizetype(width);
    rows.resize(row_bytes * height);
    for_each_target_row(full, target, [&](int y, const QRgb* pixels, int offset, int count) {
        char* out = rows.data() + y * row_bytes;
        *out++ = 0; // filter type None
        std::fill(out, out + 3 * qsizetype(width), char(0xff));
        out += 3 * qsizetype(offset);
        for (int x = 0; x < count; ++x) {
            *out++ = char(qRed(pixels[x]));
            *out++ = char(qGreen(pixels[x]));
            *out++ = char(qBlue(pixels[x]));
        }
    });
    const QByteArray compressed = zlib_stream(rows);

    QByteArray png;
    png.reserve(compressed.size() + 100);
    png.append("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    append_u32(header, std::uint32_t(width));
    append_u32(header, std::uint32_t(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, adaptive filtering, no interlace
    append_chunk(png, "IHDR", header.constData(), header.size());
    QByteArray physical;
    append_u32(physical, std::uint32_t(dots_per_meter));
    append_u32(physical, std::uint32_t(dots_per_meter));
    physical.append('\x01'); // unit: metre
    append_chunk(png, "pHYs", physical.constData(), physical.size());
    append_chunk(png, "IDAT", compressed.constData(), compressed.size());
    append_chunk(png, "IEND", nullptr, 0);
    return png;
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw ChartError(u"cannot write the chart picture %1: %2"_s.arg(isolated(path), file.errorString()));
}

// `rows` is scratch space for the unpacked rows; a worker keeps its own, as a fresh buffer of this size
// costs thousands of page faults.
void encode_and_write(const QImage& full, const QString& path, QByteArray& rows)
{
    write_file(path, encode_png(full, export_rect(full), rows));
}

} // namespace

QImage render_chart_image(QCustomPlot& figure)
{
    const QImage full = render_full(figure);
    return cropped_copy(full, export_rect(full));
}

QByteArray chart_png_bytes(QCustomPlot& figure)
{
    QByteArray rows;
    const QImage full = render_full(figure);
    return encode_png(full, export_rect(full), rows);
}

void write_chart_png(QCustomPlot& figure, const QString& path)
{
    QByteArray rows;
    encode_and_write(render_full(figure), path, rows);
}

std::vector<QString> write_chart_pngs(std::span<QCustomPlot* const> figures, std::span<const QString> paths,
                                      const std::function<void(std::size_t)>& rendered)
{
    std::vector<QString> errors(figures.size());
    for (std::size_t i = paths.size(); i < figures.size(); ++i)
        errors[i] = u"no file name was given for the chart picture"_s;

    // Rendering stays on this thread; each rendered picture is encoded on the thread pool while the next
    // one is rendered. Rendering buffers go round between the two, a bounded number of them.
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<QImage> free_buffers;
        int running = 0;
        bool out_of_memory = false; // an encoder ran out of memory: no chart's fault, the whole work stops
    };
    auto shared = std::make_shared<Shared>();
    // The encoders write into `errors`: they finish before it goes.
    const auto wait_for_encoders = [&shared] {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->running == 0; });
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int max_buffers = std::max(1, pool->maxThreadCount()) + 1;
    int buffers = 0;

    for (std::size_t i = 0; i < std::min(figures.size(), paths.size()); ++i) {
        QImage buffer;
        {
            std::unique_lock lock(shared->mutex);
            if (shared->free_buffers.empty() && buffers >= max_buffers)
                shared->changed.wait(lock, [&] { return !shared->free_buffers.empty(); });
            if (!shared->free_buffers.empty()) {
                buffer = std::move(shared->free_buffers.back());
                shared->free_buffers.pop_back();
            } else {
                ++buffers;
            }
        }
        QImage full;
        try {
            if (!figures[i]) throw ChartError(u"there is no chart to write"_s);
            full = render_full(*figures[i], std::move(buffer));
        } catch (const std::bad_alloc&) {
            wait_for_encoders();
            throw;
        } catch (const std::exception& e) {
            errors[i] = QString::fromStdString(e.what());
            std::lock_guard lock(shared->mutex);
            --buffers;
            continue;
        }
        {
            std::lock_guard lock(shared->mutex);
            ++shared->running;
        }
        QString* error = &errors[i];
        pool->start([shared, full = std::move(full), path = paths[i], error]() mutable {
            QString failure;
            bool out_of_memory = false;
            try {
                thread_local QByteArray rows;
                encode_and_write(full, path, rows);
            } catch (const std::bad_alloc&) {
                out_of_memory = true;
            } catch (const std::exception& e) {
                failure = QString::fromStdString(e.what());
            }
            std::lock_guard lock(shared->mutex);
            *error = failure;
            shared->out_of_memory = shared->out_of_memory || out_of_memory;
            shared->free_buffers.push_back(std::move(full));
            --shared->running;
            shared->changed.notify_all();
        });
        if (!rendered) continue;
        try {
            rendered(i + 1);
        } catch (...) {
            wait_for_encoders();
            throw;
        }
    }
    wait_for_encoders();
    if (shared->out_of_memory) throw std::bad_alloc();
    return errors;
}

} // namespace da
