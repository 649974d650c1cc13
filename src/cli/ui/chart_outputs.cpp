#include "cli/ui/chart_outputs.h"

#include "charts/plot_settings.h"
#include "charts/ui/chart_image_files.h"
#include "charts/ui/data_set_charts.h"
#include "charts/ui/figures.h"
#include "cli/progress_line.h"
#include "reports/docx_writer.h"
#include "reports/output_texts.h"
#include "reports/temp_files.h"
#include "reports/ui/chart_report.h"
#include "reports/ui/report_pdf.h"
#include "values/failure_text.h"

#include <QDir>
#include <QPointer>
#include <QSet>
#include <qcustomplot.h>

#include <algorithm>
#include <new>
#include <optional>

namespace da {

namespace {

void note_missing(std::size_t drawn, std::size_t chosen, const LineWriter& notice)
{
    if (drawn < chosen) notice(charts_not_drawn_text(chosen - drawn, chosen));
}

// The Word export window's report: the header, the results table when asked for, and the charts.
DocxDocument export_report(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                           std::span<const double> values, const ResultsTable& table, const LineWriter& notice)
{
    TempFiles temp_files(notice);
    const TempFilesCleanup cleanup(temp_files);
    ExportReport report =
        build_export_report(charts, values, request.with_table, table, default_plot_settings(), temp_files);
    for (const QString& line : report.charts.failure_lines)
        notice(line);
    if (report.charts.pictured == 0) throw BatchFailure(exit_input, nothing_drawn_text());
    note_missing(report.charts.pictured, report.chosen, notice);
    return std::move(report.document);
}

// One file per chart and format; a chart that cannot be drawn gets the chart window's console line.
std::vector<OutputFile> picture_files(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                                      std::span<const double> values, const LineWriter& notice)
{
    std::vector<OutputFile> files;
    std::size_t drawn = 0;
    for (const ChartEntry* entry : charts) {
        std::vector<OutputFile> pictures;
        try {
            const DrawnChart chart =
                draw_chart(*entry, values, picture_width_inches, picture_height_inches, default_plot_settings());
            if (!chart.figure) {
                notice(chart_not_drawn_line(entry->name, chart.failure));
                continue;
            }
            if (!request.png_dir.isEmpty())
                pictures.push_back({QDir(request.png_dir).filePath(entry->name + QStringLiteral(".png")),
                                    chart_image_bytes(*chart.figure, ChartImageFormat::Png, entry->name),
                                    file_save_failure_text()});
            if (!request.svg_dir.isEmpty())
                pictures.push_back({QDir(request.svg_dir).filePath(entry->name + QStringLiteral(".svg")),
                                    chart_image_bytes(*chart.figure, ChartImageFormat::Svg, entry->name),
                                    file_save_failure_text()});
        } catch (const std::bad_alloc&) {
            throw; // not a fault of this chart: the run stops and says why
        } catch (...) {
            notice(chart_not_drawn_line(entry->name, describe_exception(std::current_exception())));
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
    const QStringList names = chart_names(catalogue);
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
                                         std::span<const double> values, const ResultsTable& table,
                                         ProgressLine& progress, const LineWriter& notice)
{
    if (values.empty()) throw BatchFailure(exit_input, no_chart_data_text());
    std::vector<OutputFile> files;
    if (!request.docx.isEmpty() || !request.pdf.isEmpty()) {
        progress.step(QStringLiteral("drawing the report's %1 charts").arg(charts.size()));
        const DocxDocument document = export_report(request, charts, values, table, notice);
        try {
            if (!request.docx.isEmpty()) files.push_back({request.docx, document.to_bytes(), file_save_failure_text()});
            if (!request.pdf.isEmpty()) {
                progress.step(QStringLiteral("laying out the PDF"));
                files.push_back({request.pdf, report_pdf_bytes(document), file_save_failure_text()});
            }
        } catch (const std::bad_alloc&) {
            throw; // the run ends as any run that runs out of memory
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

QStringList requested_data_set_charts(const BatchRequest& request)
{
    if (!request.is_data_set()) return {};
    const QStringList names = data_set_chart_names();
    if (request.all_charts) return names;
    for (const QString& name : request.charts) {
        if (!names.contains(name))
            throw BatchFailure(
                exit_usage,
                QStringLiteral(
                    "نمودار «%1» برای چند متغیر رسم نمی‌شود؛ نمودارها: %2.")
                    .arg(name, names.join(QStringLiteral("، "))));
    }
    QStringList charts;
    for (const QString& name : names) {
        if (request.charts.contains(name)) charts << name;
    }
    return charts;
}

namespace {

// Figures drawn by name into the report (when there is one) and as pictures named after them ("{name}.png" with
// the characters a file name cannot hold replaced). Throws an input BatchFailure when none could be drawn.
std::vector<OutputFile> figure_files(const BatchRequest& request, std::span<const FigureToDraw> figures,
                                     DocxDocument* report, ProgressLine& progress, const LineWriter& notice)
{
    // Figures drawn for both the report and the pictures are noted once, by the report.
    const auto note_left_out = [&](const QString& name, const DrawnGroupedChart& drawn) {
        if (report) return;
        for (const QString& sample : drawn.left_out)
            notice(chart_not_drawn_line(name, sample));
        if (!drawn.figure) notice(chart_not_drawn_line(name, drawn.failure));
    };

    std::vector<OutputFile> files;
    std::size_t drawn_count = 0;
    if (report) {
        progress.step(QStringLiteral("drawing the report's %1 charts").arg(figures.size()));
        TempFiles temp_files(notice);
        const TempFilesCleanup cleanup(temp_files);
        const ReportCharts outcome = add_drawn_report_figures(*report, figures, temp_files);
        for (const QString& line : outcome.failure_lines)
            notice(line);
        drawn_count = outcome.pictured;
    }
    if (!request.png_dir.isEmpty() || !request.svg_dir.isEmpty()) {
        progress.step(QStringLiteral("drawing %1 pictures").arg(figures.size()));
        std::size_t pictured = 0;
        QSet<QString> used; // names told apart once their unfit characters are replaced
        for (const FigureToDraw& figure : figures) {
            const QString& name = figure.name;
            try {
                const DrawnGroupedChart drawn = figure.draw(picture_width_inches, picture_height_inches);
                note_left_out(name, drawn);
                if (!drawn.figure) continue;
                QString stem = file_name_text(name);
                for (int k = 2; used.contains(stem.toCaseFolded()); ++k)
                    stem = file_name_text(name) + QStringLiteral(" (%1)").arg(k);
                used.insert(stem.toCaseFolded());
                if (!request.png_dir.isEmpty())
                    files.push_back({QDir(request.png_dir).filePath(stem + QStringLiteral(".png")),
                                     chart_image_bytes(*drawn.figure, ChartImageFormat::Png, name),
                                     file_save_failure_text()});
                if (!request.svg_dir.isEmpty())
                    files.push_back({QDir(request.svg_dir).filePath(stem + QStringLiteral(".svg")),
                                     chart_image_bytes(*drawn.figure, ChartImageFormat::Svg, name),
                                     file_save_failure_text()});
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                notice(chart_not_drawn_line(name, describe_exception(std::current_exception())));
                continue;
            }
            ++pictured;
        }
        if (!report) drawn_count = pictured;
    }
    if (drawn_count == 0) throw BatchFailure(exit_input, nothing_drawn_text());
    note_missing(drawn_count, figures.size(), notice);
    return files;
}

} // namespace

std::vector<OutputFile> make_data_set_chart_files(const BatchRequest& request, const QStringList& charts,
                                                  const DataSet& data, const DataSetRequest& asked,
                                                  DocxDocument* report, ProgressLine& progress,
                                                  const LineWriter& notice)
{
    std::optional<Grouping> grouping;
    if (asked.group) grouping = group_rows(data, *asked.group); // the table was computed: it has few enough groups
    const DataSetCharts set(data, asked.variables, grouping ? &*grouping : nullptr);
    const PlotSettings settings = default_plot_settings();
    std::vector<FigureToDraw> figures;
    for (const DataSetFigure& figure : set.figures(charts)) {
        figures.push_back({set.name(figure), [&set, &settings, figure](double width_in, double height_in) {
                               return set.draw(figure, width_in, height_in, settings);
                           }});
    }
    return figure_files(request, figures, report, progress, notice);
}

QStringList requested_frequency_charts(const BatchRequest& request)
{
    if (!request.is_frequency_table() || !request.has_chart_list()) return {};
    for (const QString& name : request.charts) {
        if (name != bar_chart_of_counts_name)
            throw usage_failure(QStringLiteral("unknown chart '%1'; with --frequencies the chart is %2")
                                    .arg(name, bar_chart_of_counts_name));
    }
    return {bar_chart_of_counts_name};
}

std::vector<OutputFile> make_frequency_chart_files(const BatchRequest& request, const QString& column_name,
                                                   const FrequencyCounts& counts, DocxDocument* report,
                                                   ProgressLine& progress, const LineWriter& notice)
{
    const PlotSettings settings = default_plot_settings();
    const FigureToDraw figure{
        bar_chart_of_counts_name + QStringLiteral(" - ") + column_name, [&](double width_in, double height_in) {
            DrawnChart drawn = draw_count_bars(column_name, counts.values, width_in, height_in, settings);
            return DrawnGroupedChart{std::move(drawn.figure), std::move(drawn.failure), {}};
        }};
    return figure_files(request, std::span(&figure, 1), report, progress, notice);
}

} // namespace da
