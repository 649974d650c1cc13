/*
 * Turns a report's charts into document sections in three passes. First each chart's figure is
 * obtained and a temporary PNG path is reserved for it. Then all pictures are rendered together.
 * Last, the sections go into the document in the given order. A chart's failure at any pass is
 * kept in its Section and does not stop the report; only running out of memory and whatever the
 * progress callback throws stop it. The export report and the batched drawn figures both pass
 * their figures through add_report_charts.
 */
#include "reports/ui/chart_report.h"

#include "charts/ui/chart_export.h"
#include "charts/ui/figures.h"
#include "charts/ui/renderers.h"
#include "reports/docx_writer.h"
#include "reports/report_layout.h"
#include "reports/temp_files.h"
#include "values/failure_text.h"

#include <qcustomplot.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace da {

namespace {

// One chart's state across the three passes; `figure`, `path` and `failure` are filled in as the
// passes go.
struct Section
{
    const ReportChart* chart = nullptr;
    QCustomPlot* figure = nullptr; // what is rendered; owned by `drawn` or by the chart window
    OwnedFigure drawn;
    QString path;
    QString failure; // empty while the chart is fine
};

// The figure to render, or nullptr with the section's failure said.
QCustomPlot* figure_of(Section& section, std::span<const double> values, const ChartReportSettings& settings)
{
    const ReportChart& chart = *section.chart;
    // A chart without a catalogue entry is one already shown; its QPointer turns null once the
    // window's figure is deleted, which fails only this chart.
    if (!chart.entry) {
        if (!chart.shown) throw std::runtime_error("the chart is no longer shown");
        return chart.shown;
    }
    DrawnChart drawn =
        draw_chart(*chart.entry, values, settings.width_inches, settings.height_inches, settings.plot_settings);
    // Drawing may give no figure; the result is then nullptr, and the failure text taken from the
    // drawing says why.
    section.failure = std::move(drawn.failure);
    section.drawn = std::move(drawn.figure);
    return section.drawn.get();
}

} // namespace

ReportCharts add_report_charts(DocxDocument& document, std::span<const ReportChart> charts,
                               std::span<const double> values, const ChartReportSettings& settings,
                               TempFiles& temp_files, const std::function<void(double)>& step)
{
    // Drawing a figure and rendering its picture take about as long as each other.
    const auto done = [&](std::size_t drawn, std::size_t pictured) {
        // Progress counts two units per chart. With 4 charts, all drawn and 2 rendered gives (4 +
        // 2) / 8 = 0.75.
        if (step) step(static_cast<double>(drawn + pictured) / static_cast<double>(2 * charts.size()));
    };
    const auto failure_line = [&settings](const QString& name, const QString& failure) {
        return settings.failed == FailedChart::keep_heading
                   ? QStringLiteral("خطا در ذخیره نمودار %1: %2").arg(name, failure)
                   : chart_not_drawn_line(name, failure);
    };

    // `figures`, `paths` and `rendered` stay parallel: entry k of each belongs to the same
    // section, which is how the results of write_chart_pngs are matched back.
    std::vector<Section> sections(charts.size());
    std::vector<QCustomPlot*> figures;
    std::vector<QString> paths;
    std::vector<Section*> rendered;
    for (std::size_t i = 0; i < charts.size(); ++i) {
        Section& section = sections[i];
        section.chart = &charts[i];
        try {
            section.figure = figure_of(section, values, settings);
            if (section.figure) {
                // The path is recorded in temp_files as it is made, so it is deleted later even
                // when rendering fails.
                section.path = temp_files.create_temp_file(QStringLiteral(".png"));
                figures.push_back(section.figure);
                paths.push_back(section.path);
                rendered.push_back(&section);
            }
        } catch (const std::bad_alloc&) {
            throw; // not a fault of this chart: the whole report stops, and its command says why
        } catch (...) {
            section.failure = describe_exception(std::current_exception());
            // A failed chart's freshly drawn figure is released at once; a shown figure is not
            // owned here and stays untouched.
            section.drawn.reset();
        }
        // Called outside the try, so that a cancel thrown by `step` is not taken for this chart's
        // failure.
        done(i + 1, 0);
    }

    // Each returned string is empty for a picture written, else its error; the callback advances
    // the rendering half of the progress.
    const std::vector<QString> written =
        write_chart_pngs(figures, paths, [&](std::size_t rendered) { done(charts.size(), rendered); });
    for (std::size_t k = 0; k < rendered.size(); ++k) {
        if (!written[k].isEmpty()) rendered[k]->failure = written[k];
    }

    ReportCharts outcome;
    for (Section& section : sections) {
        const QString& name = section.chart->name;
        try {
            if (settings.failed == FailedChart::keep_heading) {
                document.add_heading(name, 2);
                // The heading is written before the failure is thrown, so the catch below leaves
                // it standing without a picture.
                if (!section.failure.isEmpty()) throw std::runtime_error(section.failure.toStdString());
                close_figure(section.figure);
                document.add_picture(section.path, report_picture_width_inches);
                document.add_paragraph();
            } else if (section.failure.isEmpty()) {
                add_report_chart(document, name, section.path);
            }
        } catch (const std::bad_alloc&) {
            throw; // not a fault of this chart: the whole report stops, and its command says why
        } catch (...) {
            section.failure = describe_exception(std::current_exception());
        }
        // Failure lines come out in chart order, whichever pass failed.
        if (section.failure.isEmpty())
            ++outcome.pictured;
        else
            outcome.failure_lines << failure_line(name, section.failure);
        // Each drawn figure is freed as soon as its section is written, not at the end of the
        // report.
        section.drawn.reset();
    }
    return outcome;
}

ExportReport build_export_report(std::span<const ChartEntry* const> charts, std::span<const double> values,
                                 bool with_results, const ResultsTable& results, const PlotSettings& plot_settings,
                                 TempFiles& temp_files, const std::function<void(double)>& step)
{
    ExportReport report;
    add_report_header(report.document, values);
    if (with_results && !results.rows.empty()) add_report_results(report.document, results);
    std::vector<ReportChart> sections;
    sections.reserve(charts.size());
    for (const ChartEntry* entry : charts)
        sections.push_back({entry->name, entry, {}});
    // Set before drawing, so it also counts charts that fail.
    report.chosen = sections.size();
    report.charts = add_report_charts(
        report.document, sections, values,
        {.width_inches = 8, .height_inches = 6, .plot_settings = plot_settings, .failed = FailedChart::leave_out},
        temp_files, step);
    return report;
}

ReportCharts add_drawn_report_figures(DocxDocument& document, std::span<const FigureToDraw> figures,
                                      TempFiles& temp_files, const std::function<void(std::size_t)>& done)
{
    ReportCharts outcome;
    constexpr std::size_t batch = 8; // pictures encoded together
    for (std::size_t first = 0; first < figures.size(); first += batch) {
        std::vector<OwnedFigure> owned;
        std::vector<ReportChart> sections;
        for (std::size_t i = first; i < std::min(figures.size(), first + batch); ++i) {
            const QString& name = figures[i].name;
            // Each figure is drawn only when its batch comes, so at most eight drawn figures are
            // alive at once.
            DrawnGroupedChart drawn = figures[i].draw(8, 6);
            for (const QString& sample : drawn.left_out)
                outcome.failure_lines << chart_not_drawn_line(name, sample);
            if (!drawn.figure) {
                outcome.failure_lines << chart_not_drawn_line(name, drawn.failure);
                continue;
            }
            // The drawn figure goes in as a shown one, so add_report_charts renders it without
            // drawing it again; `owned` keeps it alive until this batch's iteration ends.
            sections.push_back({name, nullptr, QPointer<QCustomPlot>(drawn.figure.get())});
            owned.push_back(std::move(drawn.figure));
        }
        const ReportCharts part =
            add_report_charts(document, sections, {}, {.failed = FailedChart::leave_out}, temp_files);
        outcome.pictured += part.pictured;
        outcome.failure_lines << part.failure_lines;
        // The pictures are in the document now: their temporary files go at once, not at the end of the report.
        temp_files.cleanup_temp_files();
        // Reports the count so far; for example, 20 figures give 8, 16, then 20.
        if (done) done(std::min(figures.size(), first + batch));
    }
    return outcome;
}

} // namespace da
