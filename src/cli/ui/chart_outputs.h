#pragma once

// The chart outputs of a batch run, drawn offscreen with the default chart colours: the Word export window's report
// (as DOCX and as PDF, from one document) and single charts as PNG pictures or SVG drawings.

#include "charts/ui/renderers.h"
#include "cli/batch_run.h"

#include <QStringList>

#include <span>
#include <vector>

namespace da {

// The catalogue entries the request names, in catalogue order whatever the order given, each once. Throws a usage
// BatchFailure for a name that is not in the catalogue.
std::vector<const ChartEntry*> requested_charts(const ChartCatalogue& catalogue, const BatchRequest& request);

// The most figures one run draws; a run that would draw more is refused before drawing any, with
// too_many_figures_text() and how to ask for fewer.
inline constexpr std::size_t max_figures_per_run = 1000;
QString too_many_figures_text(std::size_t count);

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

// The charts of a --columns run that the request names, in the data set's chart order (all five for "all"). Throws
// a usage BatchFailure with a Persian message for a name that is not one of them. Empty without --columns.
QStringList requested_data_set_charts(const BatchRequest& request);

// The charts of a --columns run: each figure of the data set's charts (DataSetCharts) drawn with the default
// colours, into the report after the table (8 x 6 inches, a section per figure headed by its name) and as pictures
// (5 x 4 inches) named "{chart} - {name}[ - {group}]" with the characters a file name cannot hold replaced. A figure
// or a sample that cannot be drawn gets the chart window's console line as a notice. Throws a usage BatchFailure
// when there would be more than max_figures_per_run figures, an input one when no figure could be drawn. The
// progress line counts the figures done. Needs a QApplication.
std::vector<OutputFile> make_data_set_chart_files(const BatchRequest& request, const QStringList& charts,
                                                  const DataSet& data, const DataSetRequest& asked,
                                                  DocxDocument* report, ProgressLine& progress,
                                                  const LineWriter& notice);

// The chart of a --frequencies run that the request names: "Bar Chart of Counts" (also for "all"), or none without
// --charts. Throws a usage BatchFailure for any other name.
QStringList requested_frequency_charts(const BatchRequest& request);

// The bar chart of counts of a --frequencies run (the column's distinct values as the table shows them), drawn with
// the default colours and titled with the column's name, into the report after the table and as pictures, named
// "Bar Chart of Counts - {name}" as in the several-variables window; otherwise as make_data_set_chart_files.
std::vector<OutputFile> make_frequency_chart_files(const BatchRequest& request, const QString& column_name,
                                                   const FrequencyCounts& counts, DocxDocument* report,
                                                   ProgressLine& progress, const LineWriter& notice);

} // namespace da
