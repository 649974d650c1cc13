#pragma once

// A results table for the clipboard: an HTML table laid out right to left (the heading, then one row per table row),
// which word processors and spreadsheets paste as a real table, and the same rows as tab-separated lines.

#include "analysis/results_table.h"

#include <QString>

namespace da {

QString results_html(const ResultsTable& table);
QString results_tab_separated(const ResultsTable& table);

} // namespace da
