// The Word report commands: the report of the chart window and the Word export window.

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

// Word comes first and .docx is passed as the default suffix; PDF is offered because
// save_report_file chooses the format by the extension.
const std::vector<FileFilter> word_filters = {{QStringLiteral("Word files"), QStringLiteral("*.docx")},
                                              {QStringLiteral("PDF files"), QStringLiteral("*.pdf")},
                                              {QStringLiteral("All files"), QStringLiteral("*.*")}};

// Deletes the report's temporary files however the command ends.
class TempFilesCleanup
{
public:
    // Each command makes this guard only after its early-return checks, so cleanup runs only for
    // commands that reach the drawing of charts; the destructor runs on a plain return and on a
    // thrown exception alike.
    explicit TempFilesCleanup(DataAnalyzerApp& app) : app_(app) {}
    ~TempFilesCleanup() { app_.cleanup_temp_files(); }
    // Not copyable, so one guard means one cleanup call.
    TempFilesCleanup(const TempFilesCleanup&) = delete;
    TempFilesCleanup& operator=(const TempFilesCleanup&) = delete;

private:
    DataAnalyzerApp& app_;
};

QString current_failure()
{
    return describe_exception(std::current_exception());
}

// The success box of a report, saying how many charts are missing from it when some could not be drawn.
QString report_saved(const QString& path, std::size_t pictured, std::size_t chosen)
{
    // With 5 charts chosen and 3 pictured, a second line from charts_not_drawn_text(2, 5) is
    // added; when every chart is drawn the text stays one line.
    QString text = report_saved_text(path);
    if (pictured < chosen) text += QLatin1Char('\n') + charts_not_drawn_text(chosen - pictured, chosen);
    return text;
}

} // namespace

// The report takes every chart shown in the chart window, with no selection step, and the file is
// asked for only after drawing.
void DataAnalyzerApp::save_plots_to_word()
{
    if (plot_canvases.empty()) {
        prompts_.warning(message_parent(),
                         QStringLiteral("هیچ نموداری برای ذخیره‌سازی وجود ندارد."));
        return;
    }
    TempFilesCleanup cleanup(*this);
    // The flag stays false until a path is chosen, so any failure before that is reported as a
    // Word failure.
    bool pdf = false;
    close_entry_editor();
    try {
        DocxDocument document;
        std::vector<ReportChart> charts;
        for (const PlotCanvas& shown : plot_canvases)
            charts.push_back({shown.name, nullptr, shown.figure});
        std::size_t pictured = 0;
        {
            // The charts are widgets: they are drawn here, one by one, while the dialog follows.
            LongWork work(message_parent(), report_title());
            // The entries are read on the worker through work.run, while the charts are drawn on
            // this thread and move the dialog along through work.step.
            const ValueList data =
                work.run([this](Progress& progress) { return read_value_list(entries_->texts(), &progress); });
            add_report_header(document, data.values);
            pictured = add_report_charts(document, charts, data.values,
                                         {.plot_settings = plot_settings, .failed = FailedChart::keep_heading},
                                         *temp_files_, console_line(), [&work](double done) { work.step(done); });
        }
        // A report without a single picture is no report: nothing is offered for saving.
        if (pictured == 0) {
            prompts_.error(message_parent(), nothing_drawn_text());
            return;
        }
        // The block above has closed by now, ending the LongWork before the save dialog opens;
        // save_selected_plots_to_word does the same with reset() before its box.
        const auto path = prompts_.save_file_name(message_parent(), word_filters, QStringLiteral(".docx"));
        if (!path) return;
        pdf = is_pdf_path(*path);
        // A failure here reaches the catch below, which names PDF or Word from the flag set just
        // before.
        save_report_file(message_parent(), document, *path);
        prompts_.information(message_parent(), report_saved(*path, pictured, charts.size()));
    } catch (...) {
        // A cancel during either the drawing or the save ends quietly.
        if (ended_by_cancel()) return;
        const QString failure = current_failure();
        prompts_.error(message_parent(), (pdf ? QStringLiteral("خطا در ذخیره فایل PDF: %1")
                                              : QStringLiteral("خطا در ذخیره فایل Word: %1"))
                                             .arg(failure));
        // Where it was thrown is gone by now; the console says what failed and in which command.
        console_.line(QStringLiteral("Failure in save_plots_to_word: %1").arg(failure));
    }
}

void DataAnalyzerApp::open_word_export_window()
{
    // Only one export window is kept: a second request brings the open one forward.
    if (windows_.focus_if_open(word_export_window)) return;
    SecondaryWindow* window = windows_.create(word_export_window, QStringLiteral("انتخاب نمودارها برای Word"),
                                              QSize(400, 500), command(&DataAnalyzerApp::close_word_export_window));
    const ChartSelectionParts parts =
        build_chart_selection_contents(window, QStringLiteral("انتخاب نمودارها برای انتقال به Word:"), available_plots,
                                       selected_word_plots, QStringLiteral("ذخیره نمودارها در Word"));
    parts.button->setObjectName(QStringLiteral("save_selected_plots_to_word"));
    parts.button->setDefault(true);
    // The box is disabled while results_ is empty, and its ticks go into word_results_table, which
    // save_selected_plots_to_word reads.
    add_results_table_box(parts, !results_.empty(), word_results_table);
    connect(parts.button, &QPushButton::clicked, this, command(&DataAnalyzerApp::save_selected_plots_to_word));
    window->show();
}

void DataAnalyzerApp::close_word_export_window()
{
    windows_.close(word_export_window);
}

void DataAnalyzerApp::save_selected_plots_to_word()
{
    const auto ticked = ticked_charts(selected_word_plots);
    if (ticked.empty()) {
        prompts_.warning(message_parent(), QStringLiteral("لطفاً حداقل یک نمودار انتخاب کنید."));
        return;
    }
    close_entry_editor();
    TempFilesCleanup cleanup(*this);
    DocxDocument document;
    std::vector<ReportChart> charts;
    for (const ChartSelection* chart : ticked)
        charts.push_back({chart->entry->name, chart->entry, {}});
    std::size_t pictured = 0;
    try {
        // The charts are widgets: they are drawn here, one by one, while the dialog follows.
        std::optional<LongWork> work(std::in_place, message_parent(), report_title());
        const ValueList data =
            work->run([this](Progress& progress) { return read_value_list(entries_->texts(), &progress); });
        if (data.empty()) {
            work.reset();
            prompts_.error(message_parent(), no_chart_data_text());
            return;
        }
        add_report_header(document, data.values);
        // The results table goes in only when the box is ticked and results_ is not empty, since
        // the two are checked separately.
        if (word_results_table && !results_.empty()) add_report_results(document, layout_result_rows(results_));
        // Pictures of 8 by 6 inches; a chart that fails is left out rather than kept as a heading,
        // so pictured can be smaller than charts.size().
        pictured = add_report_charts(
            document, charts, data.values,
            {.width_inches = 8, .height_inches = 6, .plot_settings = plot_settings, .failed = FailedChart::leave_out},
            *temp_files_, console_line(), [&work](double done) { work->step(done); });
    } catch (const Cancelled&) {
        // Only a cancel is caught here; any other failure while drawing leaves the command.
        return;
    }
    // Nothing is offered for saving when no chart could be drawn.
    if (pictured == 0) {
        prompts_.error(message_parent(), nothing_drawn_text());
        return;
    }
    const auto path = prompts_.save_file_name(message_parent(), word_filters, QStringLiteral(".docx"));
    if (!path) return;
    // The save has its own try, so a failure there is shown with the general file-save text, not a
    // PDF or Word one.
    try {
        save_report_file(message_parent(), document, *path);
    } catch (...) {
        if (ended_by_cancel()) return;
        prompts_.error(message_parent(), file_save_failure_text().arg(current_failure()));
        return;
    }
    prompts_.information(message_parent(), report_saved(*path, pictured, charts.size()));
}

} // namespace da
