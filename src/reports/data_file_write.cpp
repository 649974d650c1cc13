// Writing the data file: the value list as a JSON array, one number per line.

#include "reports/data_file.h"

#include "values/atomic_file.h"
#include "values/number_forms.h"
#include "values/progress.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace da {

namespace {

// Writes the file's text in pieces of up to `chunk_size` bytes to `sink`, so that a large file is never held whole
// in memory on its way to disk. Every text here is ASCII and a line is at most 4 + 24 + 1 + 2 bytes long (the
// longest number is "-1.7976931348623157e+308").
template <typename Sink> void write_data_file(std::span<const double> values, Sink&& sink, Progress* progress = nullptr)
{
    if (values.empty()) {
        sink("[]", 2);
        return;
    }
#ifdef Q_OS_WIN
    constexpr std::string_view newline = "\r\n";
#else
    constexpr std::string_view newline = "\n";
#endif
    constexpr std::size_t chunk_size = 64 * 1024;
    constexpr std::size_t longest_line = 4 + 24 + 1 + newline.size();
    char chunk[chunk_size];
    char* out = chunk;
    auto put = [&out](std::string_view text) { out = std::copy(text.begin(), text.end(), out); };
    put("[");
    put(newline);
    ProgressSteps steps(progress, values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        steps.step(i);
        const double v = values[i];
        put("    ");
        if (std::isnan(v)) {
            put("NaN");
        } else if (std::isinf(v)) {
            put(v > 0 ? "Infinity" : "-Infinity");
        } else {
            const QString text = format_round_trip(v);
            for (const QChar c : text)
                *out++ = char(c.unicode());
        }
        if (i + 1 < values.size()) put(",");
        put(newline);
        if (std::size_t(out - chunk) > chunk_size - longest_line) {
            sink(chunk, out - chunk);
            out = chunk;
        }
    }
    put("]");
    sink(chunk, out - chunk);
}

} // namespace

QByteArray format_data_file(std::span<const double> values)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(values.size()) * 24 + 4);
    write_data_file(values, [&bytes](const char* data, qsizetype size) { bytes.append(data, size); });
    return bytes;
}

void save_data_file(AtomicFileWriter& writer, std::span<const double> values, Progress* progress)
{
    write_data_file(
        values, [&writer](const char* data, qsizetype size) { writer.write(data, size); }, progress);
}

} // namespace da
