#pragma once

// The chart outputs of a batch run, drawn offscreen with the default chart colours: the Word export window's report
// (as DOCX and as PDF, from one document) and single charts as PNG pictures or SVG drawings.

#include "charts/ui/renderers.h"
#include "cli/batch_run.h"

#include <span>
#include <vector>

namespace da {

// The catalogue entries the request names, in catalogue order whatever the order given, each once. Throws a usage
// BatchFailure for a name that is not in the catalogue.
std::vector<const ChartEntry*> requested_charts(const ChartCatalogue& catalogue, const BatchRequest& request);

// The size single charts are drawn at, as in the chart window.
inline constexpr double picture_width_inches = 5;
inline constexpr double picture_height_inches = 4;

// The report and picture files of the request, in memory. The report is drawn as the Word export window draws it
// (figures at 8 x 6 inches, a chart that fails left out, the results table when asked for and there are results);
// a picture is named after its chart ("Violin Plot.png"). A chart that fails gets the window's console line as a
// notice. Throws an input BatchFailure when there are no values or no chart could be drawn, an output BatchFailure
// when a report cannot be made. Needs a QApplication.
std::vector<OutputFile> make_chart_files(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                                         std::span<const double> values, const ResultsTable& table,
                                         ProgressLine& progress, const LineWriter& notice);

} // namespace da
