#pragma once

// A results table as a CSV file: UTF-8 without a byte-order mark, CR LF after every line on every platform,
// one line per row.

#include "analysis/results_table.h"

#include <QByteArray>
#include <QString>

namespace da {

// The file's bytes: the heading line, then one line per row, the cells' texts separated by commas. A field holding
// a comma, a double quote, a CR or a LF is quoted, its double quotes doubled; every other field is written bare.
QByteArray format_results_csv(const ResultsTable& table);

} // namespace da
