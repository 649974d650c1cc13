#pragma once

// The results table as a CSV file: UTF-8 without a byte-order mark, CR LF after every line on every platform,
// one line per result.

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace da {

// One row of the results table: name and value of a first result, then name and value of a second one.
using ResultRow = std::array<QString, 4>;

// The file's bytes: the header line, then one line (name, value) per result in table order, the left pair of a row
// before the right one; a pair is written only when both of its cells are non-empty. A field holding a comma, a
// double quote, a CR or a LF is quoted, its double quotes doubled; every other field is written bare.
QByteArray format_results_csv(const std::vector<ResultRow>& rows);

// Writes the file, replacing `path` only once everything is written (FileError on failure).
void save_results_csv(const QString& path, const std::vector<ResultRow>& rows);

} // namespace da
