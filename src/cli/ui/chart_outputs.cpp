/*
 * Turns a request's chart choices into output files for a batch run. Three functions check the
 * --charts names against what each kind of run can draw: requested_charts for a value list,
 * requested_data_set_charts for --columns and requested_frequency_charts for --frequencies.
 * make_chart_files, make_data_set_chart_files and make_frequency_chart_files then draw the charts
 * into a report document and as PNG or SVG pictures. Each picture is written into its temporary
 * file as soon as it is drawn, so write_output_files has only to commit it. A chart that fails to
 * draw becomes a notice, and the run fails only when nothing was drawn; a picture that cannot be
 * written, or running out of memory, ends the run at once.
 */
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
#include "values/atomic_file.h"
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
    // Only a shortfall is reported: 7 drawn of 9 chosen gives a notice about 2 of 9.
    if (drawn < chosen) notice(charts_not_drawn_text(chosen - drawn, chosen));
}

// The Word export window's report: the header, the results table when asked for, and the charts.
DocxDocument export_report(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                           std::span<const double> values, const ResultsTable& table, const LineWriter& notice)
{
    TempFiles temp_files(notice);
    // cleanup is declared after temp_files, so it is destroyed before them when this function ends
    // or throws.
    const TempFilesCleanup cleanup(temp_files);
    ExportReport report =
        build_export_report(charts, values, request.with_table, table, default_plot_settings(), temp_files);
    for (const QString& line : report.charts.failure_lines)
        notice(line);
    // A report with no chart in it fails the run as input; a partly drawn report only brings a
    // notice.
    if (report.charts.pictured == 0) throw BatchFailure(exit_input, nothing_drawn_text());
    note_missing(report.charts.pictured, report.chosen, notice);
    return std::move(report.document);
}

// The pictures of a figure in the formats asked for, named `stem` (".png", ".svg"): each written now into its
// temporary file, so that no picture stays in memory. A name that is the input file itself, or a hard link to it,
// is refused (a symbolic link there is replaced, never followed).
void add_pictures(const BatchRequest& request, QCustomPlot& figure, const QString& stem, const QString& chart_name,
                  std::vector<OutputFile>& pictures)
{
    // Each format is made only when its directory is given; both can be asked for in one run.
    const std::pair<const QString*, ChartImageFormat> formats[] = {{&request.png_dir, ChartImageFormat::Png},
                                                                   {&request.svg_dir, ChartImageFormat::Svg}};
    for (const auto& [dir, format] : formats) {
        if (dir->isEmpty()) continue;
        const QString path = QDir(*dir).filePath(
            stem + (format == ChartImageFormat::Png ? QStringLiteral(".png") : QStringLiteral(".svg")));
        // The name is checked before the bytes are made, so a refused name costs no drawing.
        refuse_output_onto_input(path, request.input, format == ChartImageFormat::Png ? "--png" : "--svg");
        const QByteArray bytes = chart_image_bytes(figure, format, chart_name);
        pictures.push_back(written_output_file(path, file_save_failure_text(), [&](AtomicFileWriter& writer) {
            writer.write(bytes.constData(), bytes.size());
        }));
    }
}

// One file per chart and format; a chart that cannot be drawn gets the chart window's console line.
std::vector<OutputFile> picture_files(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                                      std::span<const double> values, const LineWriter& notice)
{
    std::vector<OutputFile> files;
    std::size_t drawn = 0;
    for (const ChartEntry* entry : charts) {
        // A chart's pictures are gathered apart and added to the files only when all its formats
        // were written.
        std::vector<OutputFile> pictures;
        try {
            const DrawnChart chart =
                draw_chart(*entry, values, picture_width_inches, picture_height_inches, default_plot_settings());
            if (!chart.figure) {
                notice(chart_not_drawn_line(entry->name, chart.failure));
                continue;
            }
            add_pictures(request, *chart.figure, entry->name, entry->name, pictures);
        } catch (const std::bad_alloc&) {
            throw; // not a fault of this chart: the run stops and says why
        } catch (const BatchFailure&) {
            throw; // a picture that cannot be written ends the run
        } catch (...) {
            // Any other failure of one chart becomes a notice, and the run goes on with the next
            // chart.
            notice(chart_not_drawn_line(entry->name, describe_exception(std::current_exception())));
            continue;
        }
        // drawn counts charts, not files: 3 charts in both PNG and SVG count as 3.
        ++drawn;
        std::move(pictures.begin(), pictures.end(), std::back_inserter(files));
    }
    if (drawn == 0) throw BatchFailure(exit_input, nothing_drawn_text());
    note_missing(drawn, charts.size(), notice);
    return files;
}

} // namespace

QString too_many_figures_text(std::size_t count)
{
    return QStringLiteral(
               "%1 نمودار ساخته می‌شود؛ بیش از 1000 نمودار در یک اجرا ساخته "
               "نمی‌شود.")
               .arg(count) +
           u'\n' +
           QStringLiteral("with --columns, --charts and --group choose fewer variables, charts or groups "
                          "(see data-analyzer --help)");
}

std::vector<const ChartEntry*> requested_charts(const ChartCatalogue& catalogue, const BatchRequest& request)
{
    const QStringList names = chart_names(catalogue);
    // Every name is checked before any chart is chosen, so one unknown name fails the whole
    // request.
    for (const QString& name : request.charts) {
        if (!names.contains(name))
            throw usage_failure(
                QStringLiteral("unknown chart '%1'; the charts are %2").arg(name, names.join(QStringLiteral(", "))));
    }
    std::vector<const ChartEntry*> charts;
    // Charts come out in catalogue order, not in the order given, and a name repeated on the
    // command line is chosen once.
    for (const QString& name : names) {
        if (request.all_charts || request.charts.contains(name)) charts.push_back(find_chart(catalogue, name));
    }
    return charts;
}

std::vector<OutputFile> make_chart_files(const BatchRequest& request, std::span<const ChartEntry* const> charts,
                                         std::span<const double> values, const ResultsTable& table,
                                         ProgressLine& progress, const LineWriter& notice)
{
    // An empty value list fails before any drawing.
    if (values.empty()) throw BatchFailure(exit_input, no_chart_data_text());
    std::vector<OutputFile> files;
    if (!request.docx.isEmpty() || !request.pdf.isEmpty()) {
        progress.step(QStringLiteral("drawing the report's %1 charts").arg(charts.size()));
        // The report is built once and serves both the Word file and the PDF.
        const DocxDocument document = export_report(request, charts, values, table, notice);
        try {
            if (!request.docx.isEmpty())
                files.push_back(written_output_file(request.docx, file_save_failure_text(),
                                                    [&](AtomicFileWriter& writer) { document.write_to(writer); }));
            if (!request.pdf.isEmpty()) {
                progress.step(QStringLiteral("laying out the PDF"));
                // The PDF is laid out in memory here and committed later with the byte outputs.
                files.push_back({request.pdf, report_pdf_bytes(document), file_save_failure_text(), {}});
            }
        } catch (const std::bad_alloc&) {
            throw; // the run ends as any run that runs out of memory
        } catch (const BatchFailure&) {
            throw;
        } catch (...) {
            // Here the failure is worded by describe_exception alone, without a detail line.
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
    // Any run other than --columns asks for no data-set charts.
    if (!request.is_data_set()) return {};
    const QStringList names = data_set_chart_names();
    if (request.all_charts) return names;
    // An unknown name is a usage failure, worded in Persian with the list of names.
    for (const QString& name : request.charts) {
        if (!names.contains(name))
            throw BatchFailure(
                exit_usage,
                QStringLiteral(
                    "نمودار «%1» برای چند متغیر رسم نمی‌شود؛ نمودارها: %2.")
                    .arg(name, names.join(QStringLiteral("، "))));
    }
    QStringList charts;
    // The chosen names keep the catalogue's order, and each appears once.
    for (const QString& name : names) {
        if (request.charts.contains(name)) charts << name;
    }
    return charts;
}

namespace {

// Figures drawn by name into the report (when there is one) and as pictures named after them ("{name}.png" with
// the characters a file name cannot hold replaced), each picture written before the next is drawn. Throws an input
// BatchFailure when none could be drawn.
std::vector<OutputFile> figure_files(const BatchRequest& request, std::span<const FigureToDraw> figures,
                                     DocxDocument* report, ProgressLine& progress, const LineWriter& notice)
{
    // Figures drawn for both the report and the pictures are noted once, by the report.
    const auto note_left_out = [&](const QString& name, const DrawnGroupedChart& drawn) {
        // With a report, the report's drawing has already given these notices, so the picture pass
        // stays quiet.
        if (report) return;
        for (const QString& sample : drawn.left_out)
            notice(chart_not_drawn_line(name, sample));
        if (!drawn.figure) notice(chart_not_drawn_line(name, drawn.failure));
    };
    const bool pictures_asked = !request.png_dir.isEmpty() || !request.svg_dir.isEmpty();
    // Each figure counts once for each kind of output: 5 figures with both a report and pictures
    // give 10 steps.
    const std::size_t total = figures.size() * ((report ? 1 : 0) + (pictures_asked ? 1 : 0));
    std::size_t done = 0;
    const auto show_done = [&] { progress.step(QStringLiteral("drawing figures: %1 of %2").arg(done).arg(total)); };

    std::vector<OutputFile> files;
    std::size_t drawn_count = 0;
    if (report) {
        show_done();
        TempFiles temp_files(notice);
        const TempFilesCleanup cleanup(temp_files);
        // The callback moves done forward as the report's figures are drawn.
        const ReportCharts outcome = add_drawn_report_figures(*report, figures, temp_files, [&](std::size_t drawn) {
            done = drawn;
            show_done();
        });
        for (const QString& line : outcome.failure_lines)
            notice(line);
        drawn_count = outcome.pictured;
        // After the report, done is set to the figure count whatever was drawn, so the picture
        // pass counts on from there.
        done = figures.size();
    }
    if (pictures_asked) {
        std::size_t pictured = 0;
        QSet<QString> used; // names told apart once their unfit characters are replaced
        for (const FigureToDraw& figure : figures) {
            show_done();
            // The step is shown before done grows, so it gives the number of figures finished so
            // far.
            ++done;
            const QString& name = figure.name;
            try {
                const DrawnGroupedChart drawn = figure.draw(picture_width_inches, picture_height_inches);
                note_left_out(name, drawn);
                if (!drawn.figure) continue;
                // A figure's own file name is used when it has one, else its display name; either
                // way unfit characters are replaced.
                const QString fit = file_name_text(figure.file_name.isEmpty() ? name : figure.file_name);
                QString stem = fit;
                // Names equal after case folding get a number: a second "Box" becomes "Box (2)"
                // and a third "Box (3)".
                for (int k = 2; used.contains(stem.toCaseFolded()); ++k)
                    stem = fit + QStringLiteral(" (%1)").arg(k);
                used.insert(stem.toCaseFolded());
                add_pictures(request, *drawn.figure, stem, name, files);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const BatchFailure&) {
                throw;
            } catch (...) {
                notice(chart_not_drawn_line(name, describe_exception(std::current_exception())));
                continue;
            }
            ++pictured;
        }
        // With a report, drawn_count stays the report's count even when pictures were made too.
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
    // set keeps a pointer into grouping, which stays alive for as long as set in this scope.
    const DataSetCharts set(data, asked.variables, grouping ? &*grouping : nullptr);
    const PlotSettings settings = default_plot_settings();
    const std::vector<DataSetFigure> chosen = set.figures(charts);
    // The limit is checked before anything is drawn, and going over it is a usage failure.
    if (chosen.size() > max_figures_per_run) throw BatchFailure(exit_usage, too_many_figures_text(chosen.size()));
    std::vector<FigureToDraw> figures;
    for (const DataSetFigure& figure : chosen) {
        figures.push_back({set.name(figure),
                           [&set, &settings, figure](double width_in, double height_in) {
                               return set.draw(figure, width_in, height_in, settings);
                           },
                           set.file_name(figure)});
    }
    return figure_files(request, figures, report, progress, notice);
}

QStringList requested_frequency_charts(const BatchRequest& request)
{
    // Empty unless the run is --frequencies with a chart list; the one chart there is the bar
    // chart of counts.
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
    // The figure's name puts the column's name after the chart's name; its file name uses
    // file_name_part of the column's name instead.
    const FigureToDraw figure{bar_chart_of_counts_name + QStringLiteral(" - ") + column_name,
                              [&](double width_in, double height_in) {
                                  DrawnChart drawn =
                                      draw_count_bars(column_name, counts.values, width_in, height_in, settings);
                                  // Count bars leave no sample out, so that list is empty.
                                  return DrawnGroupedChart{std::move(drawn.figure), std::move(drawn.failure), {}};
                              },
                              bar_chart_of_counts_name + QStringLiteral(" - ") + file_name_part(column_name)};
    return figure_files(request, std::span(&figure, 1), report, progress, notice);
}

} // namespace da
