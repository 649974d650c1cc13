// Times the main commands of the application on large inputs and prints "name seconds" lines, each the median of
// several runs: stats_1m_seconds, stats_all_1m_seconds, datafile_1m_seconds, report12_seconds,
// report12_pdf_seconds, report_pdf_kb (a size), results_xlsx_seconds, results_xlsx_3m_seconds, road_100k_seconds.

#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"
#include "values/ui/app_theme.h"
#include "values/ui/entry_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// Answers every file dialog with the same path and counts the messages, so that no command blocks.
class BenchPrompts : public da::Prompts
{
public:
    void message(QWidget*, da::MessageKind kind, const QString&, const QString& text) override
    {
        if (kind == da::MessageKind::Error) std::fprintf(stderr, "error box: %s\n", qPrintable(text));
    }
    bool ask_yes_no(QWidget*, da::MessageKind, const QString&, const QString&) override { return true; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> save_file_name(QWidget*, const std::vector<da::FileFilter>& filters,
                                          const QString& suffix) override
    {
        return directory + "/out" + (chosen_suffix.isEmpty() ? suffix : chosen_suffix);
    }
    std::optional<QString> open_file_name(QWidget*, const std::vector<da::FileFilter>&) override
    {
        return directory + "/out.json";
    }
    std::optional<QColor> choose_color(QWidget*, const QColor&) override { return std::nullopt; }
    QString directory;
    QString chosen_suffix; // the extension of the filter the user picks; the default one when empty
};

std::vector<QString> random_texts(qsizetype count)
{
    std::mt19937_64 random(42);
    std::normal_distribution<double> normal(50.0, 12.0);
    std::vector<QString> texts;
    texts.reserve(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        texts.push_back(QString::number(normal(random), 'f', 3));
    return texts;
}

double seconds_of(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void print_median(const char* name, std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    std::printf("%s %.4f\n", name, runs[runs.size() / 2]);
    std::fflush(stdout);
}

// Ticks the twelve charts these figures have always measured; the Q-Q plot has a figure of its own (charts_bench).
void tick_all(QWidget* window)
{
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        box->setChecked(box->objectName() != QStringLiteral("Q-Q Plot"));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    da::apply_application_look(application);
    QTemporaryDir directory;
    BenchPrompts prompts;
    prompts.directory = directory.path();
    da::RecordingConsole console;
    QPointer<da::DataAnalyzerApp> app = new da::DataAnalyzerApp(prompts, console);
    app->show();
    QApplication::processEvents();
    const auto tick = [&](std::size_t count) {
        for (std::size_t i = 0; i < app->analysis_options().size(); ++i)
            app->analysis_options()[i].second = i < count;
    };
    const int runs = 5;

    app->create_entries(1'000'000);
    const std::vector<QString> million = random_texts(1'000'000);
    std::vector<double> stats, stats_all, datafile;
    for (int i = 0; i < runs; ++i) {
        app->entries().replace_texts(million);
        tick(da::further_options_start); // the sixteen
        stats.push_back(seconds_of([&] { app->calculate(); }));
        tick(app->analysis_options().size());
        stats_all.push_back(seconds_of([&] { app->calculate(); }));
        datafile.push_back(seconds_of([&] {
            app->save_data();
            app->load_data();
        }));
    }
    print_median("stats_1m_seconds", stats);
    print_median("stats_all_1m_seconds", stats_all);
    print_median("datafile_1m_seconds", datafile);

    app->create_entries(10);
    app->entries().replace_texts(random_texts(10));
    std::vector<double> report;
    std::vector<double> report_pdf;
    app->open_word_export_window();
    tick_all(app->word_export_window());
    // The twelve charts without the results table, as the report has always been measured.
    if (auto* results_box = app->word_export_window()->findChild<QCheckBox*>("results_table_in_report"))
        results_box->setChecked(false);
    for (int i = 0; i < runs; ++i)
        report.push_back(seconds_of([&] { app->save_selected_plots_to_word(); }));
    prompts.chosen_suffix = ".pdf";
    for (int i = 0; i < runs; ++i)
        report_pdf.push_back(seconds_of([&] { app->save_selected_plots_to_word(); }));
    prompts.chosen_suffix.clear();
    app->close_word_export_window();
    print_median("report12_seconds", report);
    print_median("report12_pdf_seconds", report_pdf);

    // The size of the PDF report with two charts and the results table of every measure.
    tick(app->analysis_options().size());
    app->calculate();
    app->open_word_export_window();
    for (QCheckBox* box : app->word_export_window()->findChildren<QCheckBox*>())
        box->setChecked(box->objectName() == "Histogram" || box->objectName() == "Boxplot" ||
                        box->objectName() == "results_table_in_report");
    prompts.chosen_suffix = ".pdf";
    app->save_selected_plots_to_word();
    prompts.chosen_suffix.clear();
    app->close_word_export_window();
    std::printf("report_pdf_kb %.1f\n", double(QFileInfo(directory.filePath("out.pdf")).size()) / 1024.0);
    std::fflush(stdout);

    // Sixteen results to a workbook, the whole command.
    std::vector<double> xlsx;
    tick(da::further_options_start);
    app->calculate();
    prompts.chosen_suffix = ".xlsx";
    for (int i = 0; i < runs; ++i)
        xlsx.push_back(seconds_of([&] { app->save_results_to_csv(); }));
    prompts.chosen_suffix.clear();
    print_median("results_xlsx_seconds", xlsx);

    // Every result of 3,000,000 values, 5 % of them outliers (150,000 numbers on a sheet of their own), to a
    // workbook: the whole command.
    {
        std::vector<QString> texts = random_texts(3'000'000);
        for (std::size_t i = 0; i < texts.size(); i += 20)
            texts[i] = QString::number(1000.5 + double(i % 977), 'f', 3);
        app->create_entries(3'000'000);
        app->entries().replace_texts(std::move(texts));
    }
    tick(app->analysis_options().size());
    app->calculate();
    std::vector<double> xlsx_3m;
    prompts.chosen_suffix = ".xlsx";
    for (int i = 0; i < runs; ++i)
        xlsx_3m.push_back(seconds_of([&] { app->save_results_to_csv(); }));
    prompts.chosen_suffix.clear();
    print_median("results_xlsx_3m_seconds", xlsx_3m);

    // The typical road with 100,000 filled entries: measures, charts, report, data file, results CSV.
    app->create_entries(100'000);
    const std::vector<QString> hundred_thousand = random_texts(100'000);
    std::vector<double> road;
    for (int i = 0; i < 3; ++i) {
        app->entries().replace_texts(hundred_thousand);
        road.push_back(seconds_of([&] {
            app->open_analysis_selection_window();
            app->confirm_and_calculate();
            app->open_plot_selection_window();
            tick_all(app->plot_selection_window());
            app->show_selected_plots();
            QApplication::processEvents();
            app->save_plots_to_word();
            app->close_plot_window();
            app->close_plot_selection_window();
            app->save_data();
            app->load_data();
            app->save_results_to_csv();
            QApplication::processEvents();
        }));
    }
    print_median("road_100k_seconds", road);
    if (!console.lines().isEmpty())
        std::fprintf(stderr, "console: %s\n", qPrintable(console.lines().join(QLatin1Char('\n'))));
    delete app.data();
    return 0;
}
