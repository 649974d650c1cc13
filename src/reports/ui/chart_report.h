#pragma once

// The charts of a Word report: each chart's figure (drawn afresh at report size, or taken as it is shown), its
// picture at 300 dpi through a temporary PNG file, and its section in the document. Both Word reports use it; the
// Word export window's report (and the command line's) is built whole here.

#include "analysis/results_table.h"
#include "charts/plot_settings.h"
#include "charts/ui/grouped_charts.h"
#include "reports/docx_writer.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <span>

class QCustomPlot;

namespace da {

struct ChartEntry;
class TempFiles;

// What becomes of a chart whose figure or picture cannot be made.
enum class FailedChart {
    keep_heading, // its heading stays in the report without a picture; its line "خطا در ذخیره نمودار {chart}: {error}"
    leave_out, // nothing of it goes into the report; its line "خطا در رسم نمودار {chart}: {error}"
};

// A chart of the report: drawn afresh from its catalogue entry, or a figure already drawn (in the chart window),
// written at the size it has. A shown figure that is gone by the time of the report counts as failed.
struct ReportChart
{
    QString name;
    const ChartEntry* entry = nullptr;
    QPointer<QCustomPlot> shown;
};

struct ChartReportSettings
{
    double width_inches = 8; // figures drawn afresh
    double height_inches = 6;
    PlotSettings plot_settings;
    FailedChart failed = FailedChart::leave_out;
};

// What became of a report's charts: how many got their picture, and one console line per chart that did not, in
// order, for the caller to write.
struct ReportCharts
{
    std::size_t pictured = 0;
    QStringList failure_lines;
};

// Adds one section per chart to the document, in the order given: a level-2 heading with the chart's name, its
// picture 6 inches wide and an empty paragraph. The pictures are rendered together first (the encoding uses every
// core); a chart that fails is handled as `settings.failed` says. Figures drawn here are discarded; shown figures
// stay with their window. The PNG files are recorded in `temp_files` for the caller to delete. `step`, when given,
// is called between charts with the fraction of the work done (drawing, then rendering); what it throws (a cancel)
// ends the work and is thrown on, and so is running out of memory.
ReportCharts add_report_charts(DocxDocument& document, std::span<const ReportChart> charts,
                               std::span<const double> values, const ChartReportSettings& settings,
                               TempFiles& temp_files, const std::function<void(double)>& step = {});

// The Word export window's report: the header with the values, the results table when asked for and there are
// results, then the charts drawn afresh at 8 x 6 inches with the plot settings, a chart that fails left out.
struct ExportReport
{
    DocxDocument document;
    std::size_t chosen = 0;
    ReportCharts charts;
};
ExportReport build_export_report(std::span<const ChartEntry* const> charts, std::span<const double> values,
                                 bool with_results, const ResultsTable& results, const PlotSettings& plot_settings,
                                 TempFiles& temp_files, const std::function<void(double)>& step = {});

// A figure of a report that is drawn when its turn comes: its section's name and how it is drawn at a size in
// inches (a chart across samples, or any other figure without samples left out).
struct FigureToDraw
{
    QString name;
    std::function<DrawnGroupedChart(double width_in, double height_in)> draw;
    QString file_name = {}; // of its picture files, when it differs from `name`
};

// Adds a section per figure, as add_report_charts does: each drawn at 8 x 6 inches, a few at a time so that a
// thousand figures are never all alive. A figure that cannot be drawn is left out with its line
// "خطا در رسم نمودار {name}: {error}", and each sample left out of a figure gets that line too, in `outcome`.
// `done`, when given, hears how many figures are done after each few.
ReportCharts add_drawn_report_figures(DocxDocument& document, std::span<const FigureToDraw> figures,
                                      TempFiles& temp_files, const std::function<void(std::size_t)>& done = {});

} // namespace da
