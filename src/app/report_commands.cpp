#include "app/report_commands.h"

#include "app/app_outputs.h"
#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"

#include "reports/docx_writer.h"
#include "reports/output_texts.h"
#include "reports/report_layout.h"
#include "reports/temp_files.h"
#include "reports/ui/chart_report.h"
#include "values/atomic_file.h"
#include "values/ui/entry_model.h"

#include <QApplication>
#include <QPushButton>

#include <optional>

namespace da {

namespace {

const std::vector<FileFilter> word_filters = {{QStringLiteral("Word files"), QStringLiteral("*.docx")},
                                              {QStringLiteral("PDF files"), QStringLiteral("*.pdf")},
                                              {QStringLiteral("All files"), QStringLiteral("*.*")}};

// The success box of a report, saying how many charts are missing from it when some could not be drawn.
QString report_saved(const QString& path, std::size_t pictured, std::size_t chosen)
{
    QString text = report_saved_text(path);
    if (pictured < chosen) text += QLatin1Char('\n') + charts_not_drawn_text(chosen - pictured, chosen);
    return text;
}

// How both Word commands go on once the report is built: its charts' failure lines on the console; a report without
// a single picture is no report and nothing is offered for saving; otherwise the save dialog, the file and the
// success box. `pdf` says whether the path chosen asks for PDF. Throws what saving throws.
void offer_report(DataAnalyzerApp& app, const DocxDocument& document, const ReportCharts& charts, std::size_t chosen,
                  bool& pdf)
{
    Prompts& prompts = app.prompts();
    for (const QString& line : charts.failure_lines)
        app.console().line(line);
    if (charts.pictured == 0) {
        prompts.error(app.message_parent(), nothing_drawn_text());
        return;
    }
    const auto path = prompts.save_file_name(app.message_parent(), word_filters, QStringLiteral(".docx"));
    if (!path) return;
    pdf = is_pdf_path(*path);
    save_report_file(prompts, app.message_parent(), document, *path);
    prompts.information(app.message_parent(), report_saved(*path, charts.pictured, chosen));
}

// How both Word commands end on a failure, from the catch (...) that holds it: nothing for a cancel; otherwise the
// error box `box_text` ("%1" the failure) and a console line with the command's name and the failure, as where it
// was thrown is gone by now.
void report_failure(DataAnalyzerApp& app, const QString& box_text, const QString& command)
{
    if (ended_by_cancel()) return;
    const std::exception_ptr error = std::current_exception();
    const QString failure = describe_exception(error);
    app.prompts().error(app.message_parent(), box_text.arg(failure));
    // The system's own text behind a Persian description goes with it, on the same line.
    const QString detail = file_failure_detail(error);
    app.console().line(QStringLiteral("Failure in %1: %2")
                           .arg(command, detail.isEmpty() ? failure : QStringLiteral("%1 (%2)").arg(failure, detail)));
}

} // namespace

ReportCommands::ReportCommands(DataAnalyzerApp& app) : app_(app) {}

void ReportCommands::save_plots_to_word()
{
    Prompts& prompts = app_.prompts();
    if (app_.plot_canvases().empty()) {
        prompts.warning(app_.message_parent(),
                        QStringLiteral("هیچ نموداری برای ذخیره‌سازی وجود ندارد."));
        return;
    }
    const TempFilesCleanup cleanup(app_.temp_files());
    bool pdf = false;
    app_.close_entry_editor();
    try {
        DocxDocument document;
        std::vector<ReportChart> charts;
        for (const PlotCanvas& shown : app_.plot_canvases())
            charts.push_back({shown.name, nullptr, shown.figure});
        ReportCharts outcome;
        {
            // The charts are widgets: they are drawn here, one by one, while the dialog follows.
            LongWork work(prompts, app_.message_parent(), report_title());
            const EntryTexts texts = app_.entries().snapshot();
            const ValueList data =
                work.run([&texts](Progress& progress) { return read_value_list(*texts, &progress); });
            add_report_header(document, data.values);
            outcome = add_report_charts(document, charts, data.values,
                                        {.plot_settings = app_.plot_settings(), .failed = FailedChart::keep_heading},
                                        app_.temp_files(), [&work](double done) { work.step(done); });
        }
        offer_report(app_, document, outcome, charts.size(), pdf);
    } catch (...) {
        report_failure(app_,
                       pdf ? QStringLiteral("خطا در ذخیره فایل PDF: %1") : QStringLiteral("خطا در ذخیره فایل Word: %1"),
                       QStringLiteral("save_plots_to_word"));
    }
}

void ReportCommands::open_word_export_window()
{
    SecondaryWindows& windows = app_.windows();
    if (windows.focus_if_open(word_export_window_)) return;
    SecondaryWindow* window =
        windows.create(word_export_window_, QStringLiteral("انتخاب نمودارها برای Word"), QSize(400, 500),
                       app_.command(*this, &ReportCommands::close_word_export_window));
    const ChartSelectionParts parts = build_chart_selection_contents(
        window, QStringLiteral("انتخاب نمودارها برای انتقال به Word:"), app_.available_plots(), selected_word_plots_,
        QStringLiteral("ذخیره نمودارها در Word"));
    parts.button->setObjectName(QStringLiteral("save_selected_plots_to_word"));
    parts.button->setDefault(true);
    add_results_table_box(parts, !app_.results().empty(), word_results_table_);
    QObject::connect(parts.button, &QPushButton::clicked, &app_,
                     app_.command(*this, &ReportCommands::save_selected_plots_to_word));
    window->show();
}

void ReportCommands::close_word_export_window()
{
    app_.windows().close(word_export_window_);
}

void ReportCommands::save_selected_plots_to_word()
{
    Prompts& prompts = app_.prompts();
    const auto ticked = ticked_charts(selected_word_plots_);
    if (ticked.empty()) {
        prompts.warning(app_.message_parent(), QStringLiteral("لطفاً حداقل یک نمودار انتخاب کنید."));
        return;
    }
    app_.close_entry_editor();
    const TempFilesCleanup cleanup(app_.temp_files());
    bool pdf = false;
    try {
        std::vector<const ChartEntry*> charts;
        for (const ChartSelection* chart : ticked)
            charts.push_back(chart->entry);
        ExportReport report;
        {
            // The charts are widgets: they are drawn here, one by one, while the dialog follows.
            std::optional<LongWork> work(std::in_place, prompts, app_.message_parent(), report_title());
            const EntryTexts texts = app_.entries().snapshot();
            // The table is computed again from the values the report prints, with the ticked measures: the
            // results shown may describe entries that have changed since.
            const bool with_table = word_results_table_ && !app_.results().empty();
            const AnalysisOptions options = app_.analysis_options();
            ResultsTable table;
            const ValueList data = work->run([&](Progress& progress) {
                ValueList read = read_value_list(*texts, &progress);
                if (with_table && !read.empty()) table = results_table(compute_results(options, read.values).results);
                return read;
            });
            if (data.empty()) {
                work.reset();
                prompts.error(app_.message_parent(), no_chart_data_text());
                return;
            }
            report = build_export_report(charts, data.values, with_table, table, app_.plot_settings(),
                                         app_.temp_files(), [&work](double done) { work->step(done); });
        }
        offer_report(app_, report.document, report.charts, report.chosen, pdf);
    } catch (...) {
        report_failure(app_, file_save_failure_text(), QStringLiteral("save_selected_plots_to_word"));
    }
}

} // namespace da
