#pragma once

// The data file: the value list saved as a JSON array, one number per line. Its reading is the import's
// (import/data_file_read.h).

#include <QByteArray>

#include <span>

namespace da {

class AtomicFileWriter;
class Progress;

// The file's bytes: "[]" for no values; otherwise "[" on its own line, each value on a line of its own indented by
// four spaces with "," after all but the last, and "]" last with no line break after it. Lines end with the
// platform's separator (CR LF on Windows). Finite values are written in their round-trip text; non-finite ones as
// NaN, Infinity and -Infinity.
QByteArray format_data_file(std::span<const double> values);

// Writes the file's bytes into `writer` and leaves the commit to the caller. With a token, it is checked every few
// thousand values.
void save_data_file(AtomicFileWriter& writer, std::span<const double> values, Progress* progress = nullptr);

} // namespace da
