#pragma once

// The charts of a Word report: each chart's figure (drawn afresh at report size, or taken as it is shown), its
// picture at 300 dpi through a temporary PNG file, and its section in the document. Both Word reports use it.

#include "charts/plot_settings.h"

#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <span>

class QCustomPlot;

namespace da {

struct ChartEntry;
class DocxDocument;
class TempFiles;

// What becomes of a chart whose figure or picture cannot be made.
enum class FailedChart {
    keep_heading, // its heading stays in the report without a picture; "خطا در ذخیره نمودار" on the console
    leave_out, // nothing of it goes into the report; "خطا در رسم نمودار" on the console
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

// Adds one section per chart to the document, in the order given: a level-2 heading with the chart's name, its
// picture 6 inches wide and an empty paragraph. The pictures are rendered together first (the encoding uses every
// core); each failure gets one console line and is handled as `settings.failed` says. Figures drawn here are
// discarded; shown figures stay with their window. The PNG files are recorded in `temp_files` for the caller to
// delete. Returns how many charts got their picture. `step`, when given, is called between charts with the fraction
// of the work done (drawing, then rendering); what it throws (a cancel) ends the work and is thrown on.
std::size_t add_report_charts(DocxDocument& document, std::span<const ReportChart> charts,
                              std::span<const double> values, const ChartReportSettings& settings,
                              TempFiles& temp_files, const std::function<void(const QString&)>& console_line,
                              const std::function<void(double)>& step = {});

} // namespace da
