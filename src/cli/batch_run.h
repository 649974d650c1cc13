#pragma once

// A batch run: the values read as the load command reads them, the results computed as the analysis window
// computes them, every output made first (the small ones in memory, pictures and reports in temporary files beside
// their targets) and only then put in place, each file atomically.

#include "analysis/data_set.h"
#include "analysis/frequency_table.h"
#include "analysis/results.h"
#include "cli/batch_request.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace da {

class DocxDocument;
class ProgressLine;

using LineWriter = std::function<void(const QString&)>;

// The values of the request's input: a spreadsheet (by content or extension, as loading decides) through the
// import, with the sheet and column the request names, anything else as a data file. Notices the window would
// show beside a successful load (cells left out, entries that did not read) go to `notice`. Throws BatchFailure:
// usage when the file needs a column choice the request does not make or the request chooses a sheet of a data
// file; input with the window's load message when the file gives no value.
std::vector<double> read_batch_values(const BatchRequest& request, const LineWriter& notice);

// The results table of the chosen measures. Throws an input BatchFailure for an empty value list.
ResultsTable compute_batch_results(const AnalysisOptions& options, std::span<const double> values);

class AtomicFileWriter;

// A file a run writes: where, its bytes, and the message a failure to write it shows ("%1" is the failure). What a
// run makes in number or size (pictures, reports) is written as it is made, into a temporary file beside its target
// that `written` holds: only its commit is left, and `bytes` is empty.
struct OutputFile
{
    QString path;
    QByteArray bytes;
    QString failure_text;
    std::shared_ptr<AtomicFileWriter> written;
};

// The file `write` fills now, waiting in its temporary file for write_output_files. Throws an output BatchFailure
// with `failure_text` when it cannot be written.
OutputFile written_output_file(const QString& path, const QString& failure_text,
                               const std::function<void(AtomicFileWriter&)>& write);

// The result files the request asks for: the CSV and the workbook. Throws an output BatchFailure when the workbook
// cannot be made.
std::vector<OutputFile> result_files(const BatchRequest& request, const ResultsTable& table);

// Writes every file or, as far as the file system allows, none: each goes to a temporary file beside its target
// first, and the targets are replaced only once all of them are written. Throws an output BatchFailure naming the
// first file that failed; no target has been touched then.
void write_output_files(const std::vector<OutputFile>& files);

// Writes the bytes to standard output. Throws an output BatchFailure when they cannot be written.
void write_standard_output(const QByteArray& bytes);

// Makes the chart outputs of the request (reports, pictures) from the values and the results table; throws
// BatchFailure. Notices (charts left out) go to the writer given.
using ChartFileMaker = std::function<std::vector<OutputFile>(std::span<const double> values, const ResultsTable& table,
                                                             const LineWriter& notice)>;

// The PDF of a report (laid out by the interface library).
using PdfMaker = std::function<QByteArray(const DocxDocument& document)>;

// The charts of a --columns run (the variables asked for, split by the group asked for), drawn by the interface
// library: added to `report` after the table when there is a report (nullptr otherwise), and returned as picture
// files. Throws BatchFailure.
using DataSetChartMaker = std::function<std::vector<OutputFile>(const DataSet& data, const DataSetRequest& asked,
                                                                DocxDocument* report, const LineWriter& notice)>;

// The bar chart of counts of a --frequencies run (the column's name and its counted values), drawn by the interface
// library: added to `report` after the table when there is a report (nullptr otherwise), and returned as picture
// files. Throws BatchFailure.
using FrequencyChartMaker = std::function<std::vector<OutputFile>(
    const QString& column_name, const FrequencyCounts& counts, DocxDocument* report, const LineWriter& notice)>;

// A run with --columns: the data set of the request's sheet, the descriptives of the columns it names (by group
// with --group) as the several-variables window computes them, and the result files and report, with the charts of
// --charts after the table. Throws BatchFailure: usage for a column name or letter that is not in the sheet, input
// when the sheet gives no numbers.
std::vector<OutputFile> data_set_files(const BatchRequest& request, const PdfMaker& make_pdf,
                                       const DataSetChartMaker& make_charts, const LineWriter& notice,
                                       ResultsTable& table);

// A run with --frequencies: the frequency table of the column of the request's sheet that it names (its letters or
// its name), and the result files and report (the heading "جدول فراوانی", the source line, the column's name, the
// table and its note, then the bar chart of counts when --charts asks for it). The note also goes to `notice`. Throws
// BatchFailure: usage for a column that is not in the sheet.
std::vector<OutputFile> frequency_files(const BatchRequest& request, const PdfMaker& make_pdf,
                                        const FrequencyChartMaker& make_charts, const LineWriter& notice,
                                        ResultsTable& table);

// Runs the request: reads, computes, makes every output, then writes. Returns the exit status; a failure's message
// and the notices go to `error_line`, after the progress line is gone.
int run_batch(const BatchRequest& request, const ChartFileMaker& make_chart_files, ProgressLine& progress,
              const LineWriter& error_line, const PdfMaker& make_pdf = {},
              const DataSetChartMaker& make_data_set_charts = {},
              const FrequencyChartMaker& make_frequency_charts = {});

} // namespace da
