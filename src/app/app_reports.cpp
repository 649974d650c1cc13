// The Word report commands: the report of the chart window and the Word export window.

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"
#include "app/stack_trace.h"

#include "charts/chart_export.h"
#include "charts/figures.h"
#include "reports/docx_writer.h"
#include "reports/report_layout.h"
#include "reports/temp_files.h"

#include <QApplication>
#include <QPushButton>

#include <qcustomplot.h>

namespace da {

namespace {

const std::vector<FileFilter> word_filters = {{QStringLiteral("Word files"), QStringLiteral("*.docx")},
                                              {QStringLiteral("All files"), QStringLiteral("*.*")}};

// The busy cursor while charts are rendered for a report.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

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

QString current_failure()
{
    return describe_exception(std::current_exception());
}

} // namespace

void DataAnalyzerApp::save_plots_to_word()
{
    if (plot_canvases.empty()) {
        prompts_.warning(message_parent(), QStringLiteral("هیچ نموداری برای ذخیره‌سازی وجود ندارد."));
        return;
    }
    TempFilesCleanup cleanup(*this);
    try {
        DocxDocument document;
        add_report_header(document, get_data().values);
        {
            BusyCursor busy;
            // Every chart's file is made first, then the pictures are rendered together (encoding uses both
            // cores); the report then takes them in order. A chart that fails keeps its heading only.
            const size_t count = plot_canvases.size();
            std::vector<QString> failures(count);
            std::vector<QString> paths(count);
            std::vector<QCustomPlot*> figures;
            std::vector<QString> figure_paths;
            std::vector<size_t> rendered;
            for (size_t i = 0; i < count; ++i) {
                try {
                    paths[i] = create_temp_file(QStringLiteral(".png"));
                    if (!plot_canvases[i].figure)
                        throw std::runtime_error("the chart is no longer shown");
                    figures.push_back(plot_canvases[i].figure);
                    figure_paths.push_back(paths[i]);
                    rendered.push_back(i);
                } catch (...) {
                    failures[i] = current_failure();
                }
            }
            const std::vector<QString> written = write_chart_pngs(figures, figure_paths);
            for (size_t k = 0; k < rendered.size(); ++k) {
                if (!written[k].isEmpty())
                    failures[rendered[k]] = written[k];
            }
            for (size_t i = 0; i < count; ++i) {
                const PlotCanvas& chart = plot_canvases[i];
                document.add_heading(chart.name, 2);
                try {
                    if (!failures[i].isEmpty())
                        throw std::runtime_error(failures[i].toStdString());
                    close_figure(chart.figure);
                    document.add_picture(paths[i], report_picture_width_inches);
                    document.add_paragraph();
                } catch (...) {
                    console_.line(QStringLiteral("خطا در ذخیره نمودار %1: %2").arg(chart.name, current_failure()));
                }
            }
        }
        const auto path = prompts_.save_file_name(message_parent(), word_filters, QStringLiteral(".docx"));
        if (!path)
            return;
        document.save(*path);
        prompts_.information(message_parent(), QStringLiteral("فایل Word با موفقیت ذخیره شد."));
    } catch (...) {
        const QString failure = current_failure();
        prompts_.error(message_parent(), QStringLiteral("خطا در ذخیره فایل Word: %1").arg(failure));
        console_.line(QStringLiteral("Traceback of the failure (%1):").arg(failure));
        for (const QString& frame : current_stack_trace())
            console_.line(frame);
    }
}

void DataAnalyzerApp::open_word_export_window()
{
    if (windows_.focus_if_open(word_export_window))
        return;
    SecondaryWindow* window = windows_.create(word_export_window, QStringLiteral("انتخاب نمودارها برای Word"),
                                              QSize(400, 500), command(&DataAnalyzerApp::close_word_export_window));
    const ChartSelectionParts parts = build_chart_selection_contents(
        window, QStringLiteral("انتخاب نمودارها برای انتقال به Word:"), available_plots, selected_word_plots,
        QStringLiteral("ذخیره نمودارها در Word"));
    word_export_frame = parts.frame;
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
    const ValueList data = get_data();
    if (data.empty()) {
        prompts_.error(message_parent(), QStringLiteral("هیچ داده‌ای برای رسم نمودار وجود ندارد."));
        return;
    }
    DocxDocument document;
    add_report_header(document, data.values);

    TempFilesCleanup cleanup(*this);
    {
        BusyCursor busy;
        auto report_failure = [this](const QString& name) {
            console_.line(QStringLiteral("خطا در رسم نمودار %1: %2").arg(name, current_failure()));
        };
        auto discard = [](QCustomPlot* figure) {
            close_figure(figure);
            delete figure;
        };
        // Each chart is drawn afresh at report size; the pictures are then rendered together and the sections
        // written in catalogue order. A chart that fails leaves nothing in the report.
        std::vector<QCustomPlot*> figures;
        std::vector<QString> paths;
        std::vector<QString> drawn_names;
        for (const ChartSelection* chart : ticked) {
            const QString& name = chart->name;
            QCustomPlot* figure = nullptr;
            try {
                const ChartEntry* entry = find_chart(available_plots, name);
                figure = prepare_chart_figure(8, 6, name, plot_settings);
                entry->func(*figure, data.values, entry->params);
                const QString path = create_temp_file(QStringLiteral(".png"));
                figures.push_back(figure);
                paths.push_back(path);
                drawn_names.push_back(name);
            } catch (...) {
                report_failure(name);
                if (figure)
                    discard(figure);
            }
        }
        const std::vector<QString> written = write_chart_pngs(figures, paths);
        for (size_t i = 0; i < figures.size(); ++i) {
            try {
                if (!written[i].isEmpty())
                    throw std::runtime_error(written[i].toStdString());
                add_report_chart(document, drawn_names[i], paths[i]);
            } catch (...) {
                report_failure(drawn_names[i]);
            }
            discard(figures[i]);
        }
    }
    const auto path = prompts_.save_file_name(message_parent(), word_filters, QStringLiteral(".docx"));
    if (!path)
        return;
    try {
        document.save(*path);
    } catch (...) {
        prompts_.error(message_parent(), QStringLiteral("خطا در ذخیره فایل: %1").arg(current_failure()));
        return;
    }
    prompts_.information(message_parent(), QStringLiteral("فایل Word با موفقیت ذخیره شد."));
}

} // namespace da
