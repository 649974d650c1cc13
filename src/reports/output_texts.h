#pragma once

// The messages about written outputs that the window and the command line share, so that both say the same.

#include <QString>

#include <cstddef>

namespace da {

// A failed save of a file of each kind; %1 is the failure.
QString csv_save_failure_text();
QString xlsx_save_failure_text();
// The reason the user is told when the workbook library fails; its own text goes to the console only.
QString workbook_not_made_text();
QString file_save_failure_text();

// A report or a picture asked for with no values to draw.
QString no_chart_data_text();
// Not one chart of a report could be drawn, so nothing was saved.
QString nothing_drawn_text();
// How many of the chosen charts are missing from what was written.
QString charts_not_drawn_text(std::size_t missing, std::size_t chosen);

} // namespace da
