#include "cli/ui/chart_outputs.h"

#include "charts/plot_settings.h"
#include "charts/ui/chart_image_files.h"
#include "charts/ui/figures.h"
#include "cli/progress_line.h"
#include "reports/docx_writer.h"
#include "reports/output_texts.h"
#include "reports/report_layout.h"
#include "reports/temp_files.h"
#include "reports/ui/chart_report.h"
#include "reports/ui/report_pdf.h"
#include "values/failure_text.h"

#include <QDir>

#include <qcustomplot.h>

#include <algorithm>
#include <memory>

namespace da {

namespace {

void note_missing(std::size_t drawn, std::size_t chosen, const LineWriter& notice)
{
    if (drawn < chosen) notice(charts_not_drawn_text(chosen - drawn, chosen));
}

// The Word export window's report: the header, the results table when asked for, and the charts.
DocxDocument export_report(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                           std::span<const double> values, const std::vector<ResultRow>& rows, const LineWriter& notice)
{
    DocxDocument document;
    add_report_header(document, values);
    if (request.with_table && !rows.empty()) add_report_results(document, rows);
    std::vector<ReportChart> sections;
    for (const ChartEntry* entry : charts)
        sections.push_back({entry->name, entry, {}});
    TempFiles temp_files(notice);
    std::size_t pictured = 0;
    try {
        pictured = add_report_charts(document, sections, values,
                                     {.width_inches = 8,
                                      .height_inches = 6,
                                      .plot_settings = default_plot_settings(),
                                      .failed = FailedChart::leave_out},
                                     temp_files, notice);
    } catch (...) {
        temp_files.cleanup_temp_files();
        throw;
    }
    temp_files.cleanup_temp_files();
    if (pictured == 0) throw BatchFailure(exit_input, nothing_drawn_text());
    note_missing(pictured, sections.size(), notice);
    return document;
}

struct DiscardFigure
{
    void operator()(QCustomPlot* figure) const
    {
        close_figure(figure);
        delete figure;
    }
};

// One file per chart and format; a chart that cannot be drawn gets the chart window's console line.
std::vector<OutputFile> picture_files(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                                      std::span<const double> values, const LineWriter& notice)
{
    std::vector<OutputFile> files;
    std::size_t drawn = 0;
    for (const ChartEntry* entry : charts) {
        std::vector<OutputFile> pictures;
        try {
            std::unique_ptr<QCustomPlot, DiscardFigure> figure(prepare_chart_figure(
                picture_width_inches, picture_height_inches, entry->name, default_plot_settings()));
            entry->func(*figure, values, entry->params);
            if (!request.png_dir.isEmpty())
                pictures.push_back({QDir(request.png_dir).filePath(entry->name + QStringLiteral(".png")),
                                    chart_image_bytes(*figure, ChartImageFormat::Png, entry->name),
                                    file_save_failure_text()});
            if (!request.svg_dir.isEmpty())
                pictures.push_back({QDir(request.svg_dir).filePath(entry->name + QStringLiteral(".svg")),
                                    chart_image_bytes(*figure, ChartImageFormat::Svg, entry->name),
                                    file_save_failure_text()});
        } catch (...) {
            notice(QStringLiteral("خطا در رسم نمودار %1: %2")
                       .arg(entry->name, describe_exception(std::current_exception())));
            continue;
        }
        ++drawn;
        std::move(pictures.begin(), pictures.end(), std::back_inserter(files));
    }
    if (drawn == 0) throw BatchFailure(exit_input, nothing_drawn_text());
    note_missing(drawn, charts.size(), notice);
    return files;
}

} // namespace

std::vector<const ChartEntry*> requested_charts(const ChartCatalogue& catalogue, const BatchRequest& request)
{
    QStringList names;
    for (const ChartCategory& category : catalogue) {
        for (const ChartEntry& entry : category.charts)
            names << entry.name;
    }
    for (const QString& name : request.charts) {
        if (!names.contains(name))
            throw usage_failure(
                QStringLiteral("unknown chart '%1'; the charts are %2").arg(name, names.join(QStringLiteral(", "))));
    }
    std::vector<const ChartEntry*> charts;
    for (const QString& name : names) {
        if (request.all_charts || request.charts.contains(name)) charts.push_back(find_chart(catalogue, name));
    }
    return charts;
}

std::vector<OutputFile> make_chart_files(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                                         std::span<const double> values, const std::vector<ResultRow>& rows,
                                         ProgressLine& progress, const LineWriter& notice)
{
    if (values.empty()) throw BatchFailure(exit_input, no_chart_data_text());
    std::vector<OutputFile> files;
    if (!request.docx.isEmpty() || !request.pdf.isEmpty()) {
        progress.step(QStringLiteral("drawing the report's %1 charts").arg(charts.size()));
        const DocxDocument document = export_report(request, charts, values, rows, notice);
        try {
            if (!request.docx.isEmpty()) files.push_back({request.docx, document.to_bytes(), file_save_failure_text()});
            if (!request.pdf.isEmpty()) {
                progress.step(QStringLiteral("laying out the PDF"));
                files.push_back({request.pdf, report_pdf_bytes(document), file_save_failure_text()});
            }
        } catch (...) {
            throw BatchFailure(exit_output, file_save_failure_text().arg(describe_exception(std::current_exception())));
        }
    }
    if (!request.png_dir.isEmpty() || !request.svg_dir.isEmpty()) {
        progress.step(QStringLiteral("drawing %1 pictures").arg(charts.size()));
        std::vector<OutputFile> pictures = picture_files(request, charts, values, notice);
        std::move(pictures.begin(), pictures.end(), std::back_inserter(files));
    }
    return files;
}

} // namespace da
