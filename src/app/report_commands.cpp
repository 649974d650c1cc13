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
#include "values/ui/entry_model.h"

#include <QApplication>
#include <QPushButton>

#include <optional>

namespace da {

namespace {

const std::vector<FileFilter> word_filters = {{QStringLiteral("Word files"), QStringLiteral("*.docx")},
                                              {QStringLiteral("PDF files"), QStringLiteral("*.pdf")},
                                              {QStringLiteral("All files"), QStringLiteral("*.*")}};

// Deletes the report's temporary files however the command ends.
class TempFilesCleanup
{
public:
    explicit TempFilesCleanup(DataAnalyzerApp& app) : app_(app) {}
    ~TempFilesCleanup() { app_.cleanup_temp_files(); }
    TempFilesCleanup(const TempFilesCleanup&) = delete;
    TempFilesCleanup& operator=(const TempFilesCleanup&) = delete;

private:
    DataAnalyzerApp& app_;
};

std::function<void(const QString&)> console_line(DataAnalyzerApp& app)
{
    return [&app](const QString& line) { app.console().line(line); };
}

QString current_failure()
{
    return describe_exception(std::current_exception());
}

// The success box of a report, saying how many charts are missing from it when some could not be drawn.
QString report_saved(const QString& path, std::size_t pictured, std::size_t chosen)
{
    QString text = report_saved_text(path);
    if (pictured < chosen) text += QLatin1Char('\n') + charts_not_drawn_text(chosen - pictured, chosen);
    return text;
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
    TempFilesCleanup cleanup(app_);
    bool pdf = false;
    app_.close_entry_editor();
    try {
        DocxDocument document;
        std::vector<ReportChart> charts;
        for (const PlotCanvas& shown : app_.plot_canvases())
            charts.push_back({shown.name, nullptr, shown.figure});
        std::size_t pictured = 0;
        {
            // The charts are widgets: they are drawn here, one by one, while the dialog follows.
            LongWork work(prompts, app_.message_parent(), report_title());
            const EntryTexts texts = app_.entries().snapshot();
            const ValueList data =
                work.run([&texts](Progress& progress) { return read_value_list(*texts, &progress); });
            add_report_header(document, data.values);
            pictured =
                add_report_charts(document, charts, data.values,
                                  {.plot_settings = app_.plot_settings(), .failed = FailedChart::keep_heading},
                                  app_.temp_files(), console_line(app_), [&work](double done) { work.step(done); });
        }
        // A report without a single picture is no report: nothing is offered for saving.
        if (pictured == 0) {
            prompts.error(app_.message_parent(), nothing_drawn_text());
            return;
        }
        const auto path = prompts.save_file_name(app_.message_parent(), word_filters, QStringLiteral(".docx"));
        if (!path) return;
        pdf = is_pdf_path(*path);
        save_report_file(prompts, app_.message_parent(), document, *path);
        prompts.information(app_.message_parent(), report_saved(*path, pictured, charts.size()));
    } catch (...) {
        if (ended_by_cancel()) return;
        const QString failure = current_failure();
        prompts.error(app_.message_parent(),
                      (pdf ? QStringLiteral("خطا در ذخیره فایل PDF: %1") : QStringLiteral("خطا در ذخیره فایل Word: %1"))
                          .arg(failure));
        // Where it was thrown is gone by now; the console says what failed and in which command.
        app_.console().line(QStringLiteral("Failure in save_plots_to_word: %1").arg(failure));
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
    TempFilesCleanup cleanup(app_);
    DocxDocument document;
    std::vector<ReportChart> charts;
    for (const ChartSelection* chart : ticked)
        charts.push_back({chart->entry->name, chart->entry, {}});
    std::size_t pictured = 0;
    try {
        // The charts are widgets: they are drawn here, one by one, while the dialog follows.
        std::optional<LongWork> work(std::in_place, prompts, app_.message_parent(), report_title());
        const EntryTexts texts = app_.entries().snapshot();
        const ValueList data = work->run([&texts](Progress& progress) { return read_value_list(*texts, &progress); });
        if (data.empty()) {
            work.reset();
            prompts.error(app_.message_parent(), no_chart_data_text());
            return;
        }
        add_report_header(document, data.values);
        if (word_results_table_ && !app_.results().empty())
            add_report_results(document, layout_result_rows(app_.results()));
        pictured = add_report_charts(document, charts, data.values,
                                     {.width_inches = 8,
                                      .height_inches = 6,
                                      .plot_settings = app_.plot_settings(),
                                      .failed = FailedChart::leave_out},
                                     app_.temp_files(), console_line(app_), [&work](double done) { work->step(done); });
    } catch (const Cancelled&) {
        return;
    }
    if (pictured == 0) {
        prompts.error(app_.message_parent(), nothing_drawn_text());
        return;
    }
    const auto path = prompts.save_file_name(app_.message_parent(), word_filters, QStringLiteral(".docx"));
    if (!path) return;
    try {
        save_report_file(prompts, app_.message_parent(), document, *path);
    } catch (...) {
        if (ended_by_cancel()) return;
        prompts.error(app_.message_parent(), file_save_failure_text().arg(current_failure()));
        return;
    }
    prompts.information(app_.message_parent(), report_saved(*path, pictured, charts.size()));
}

} // namespace da
