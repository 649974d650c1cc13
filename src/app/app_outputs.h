#pragma once

// The outputs added around the reports and the results table: the report as PDF, the results table in the Word
// export window's report, a single chart as an image file or on the clipboard, and the results table on the
// clipboard.

#include <QString>

class QCheckBox;
class QCustomPlot;
class QWidget;

namespace da {

class DataAnalyzerApp;
class DocxDocument;
class Prompts;
struct ChartSelectionParts;
struct ResultsTable;

// Whether a report's path asks for PDF rather than Word (by its extension, case ignored).
bool is_pdf_path(const QString& path);

// Writes the report to `path` as PDF or as DOCX by the path's extension (FileError, DocxError on failure), the file
// on a worker thread under a progress dialog over `parent` (Cancelled when the user cancelled).
void save_report_file(Prompts& prompts, QWidget* parent, const DocxDocument& document, const QString& path);

// Asks where to save `table` and writes it there, as an Excel workbook when the name ends in .xlsx and as CSV
// otherwise, on a worker thread under a progress dialog over `parent`; says in a box how it went.
void save_results_table(DataAnalyzerApp& app, QWidget* parent, const ResultsTable& table);

// The success text for a report written to `path`.
QString report_saved_text(const QString& path);

// The Word export window's check box for the results table, unticked, placed under the chart check boxes and
// bound to `ticked`; disabled, with a tooltip saying why, while there are no results.
QCheckBox* add_results_table_box(const ChartSelectionParts& parts, bool has_results, bool& ticked);

// The context menu of a chart in the chart window: save the chart as an image file, copy it to the clipboard.
void add_chart_image_actions(DataAnalyzerApp& app, QCustomPlot* figure, const QString& chart_name);

// The context menu of the results table: copy the table.
void add_results_table_actions(DataAnalyzerApp& app);

} // namespace da
