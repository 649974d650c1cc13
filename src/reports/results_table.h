#pragma once

// The results as a two-column table (name, value), the form every output of the results takes: the CSV file,
// the workbook, the Word report and the clipboard.

#include "reports/results_csv.h"

#include <QString>

#include <utility>
#include <vector>

namespace da {

// The headings of the two columns.
QString result_name_heading();
QString result_value_heading();

// One (name, value) pair per result in table order, the left pair of a row before the right one; a pair with an
// empty cell is left out, as in the CSV file.
std::vector<std::pair<QString, QString>> result_pairs(const std::vector<ResultRow>& rows);

// The results for the clipboard: an HTML table laid out right to left (the header, then one row per result), which
// word processors and spreadsheets paste as a real table, and the same rows as tab-separated lines.
QString results_html(const std::vector<ResultRow>& rows);
QString results_tab_separated(const std::vector<ResultRow>& rows);

} // namespace da
