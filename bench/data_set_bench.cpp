// Times the several-variables window on a workbook of 20 variables x 100,000 rows with a 5-level group in column A.
// usage: data_set_bench --open FILE       prints "<seconds> <peak MB>": opening the file in the window until its
//                                        variables are listed
//        data_set_bench --compute FILE    prints "<seconds>": all twenty-five measures of every variable by group,
//                                        until the table is shown
//        data_set_bench --charts FILE     prints "<seconds>": Boxplot, Violin Plot and Mean and 95% CI of every
//                                        variable by group drawn in the chart window, until it is idle
//        data_set_bench --weighted        prints "<seconds> <peak MB>": all twenty-five measures of 20 variables x
//                                        100,000 rows by a 5-level group, weighted by whole numbers from 0 to 1,000
//                                        (fifty million cases), computed on a data set made in memory as a
//                                        workbook's would be (cell texts and their numbers)
//        data_set_bench --charts-memory FILE  on another file, of any number of variables grouped by its column A:
//                                        Boxplot, Histogram and Q-Q Plot of every variable by group drawn in the
//                                        chart window, which is then closed with Esc; prints "<draw seconds>
//                                        <close seconds> <MB before> <MB shown> <MB after>", the resident memory
//                                        of the process before the chart window opens, with its figures shown and
//                                        once it is closed

#include "analysis/data_set.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/data_set_commands.h"
#include "app/secondary_window.h"
#include "import/sheet_reader_child.h"

#include "bench_support.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

using da::bench::BenchPrompts;
using da::bench::current_mb;
using da::bench::peak_mb;
using da::bench::wait_until_idle;

namespace {

int weighted_bench()
{
    constexpr std::size_t rows = 100000;
    std::mt19937 generator(32);
    std::uniform_int_distribution<int> weight(0, 1000);
    std::vector<da::SourceColumn> columns;
    const auto column = [&](QString header) -> da::SourceColumn& {
        da::SourceColumn& source = columns.emplace_back();
        source.letter = QString::number(columns.size());
        source.header = std::move(header);
        source.cells.reserve(rows);
        source.cell_numbers.reserve(rows);
        return source;
    };
    da::SourceColumn& group = column(QStringLiteral("group"));
    for (std::size_t row = 0; row < rows; ++row)
        group.cells.push_back(QStringLiteral("g%1").arg(row % 5 + 1));
    group.cell_numbers.assign(rows, std::numeric_limits<double>::quiet_NaN());
    for (int v = 0; v < 20; ++v) {
        da::SourceColumn& variable = column(QStringLiteral("v%1").arg(v + 1));
        std::normal_distribution<double> normal(50.0 + v, 10.0);
        for (std::size_t row = 0; row < rows; ++row) {
            const double x = std::round(normal(generator) * 1000.0) / 1000.0;
            variable.cells.push_back(QString::number(x));
            variable.cell_numbers.push_back(x);
        }
    }
    da::SourceColumn& weights = column(QStringLiteral("weight"));
    for (std::size_t row = 0; row < rows; ++row) {
        const int w = weight(generator);
        weights.cells.push_back(QString::number(w));
        weights.cell_numbers.push_back(w);
    }
    const da::DataSet data = da::make_data_set(std::move(columns));

    da::DataSetRequest request;
    for (std::size_t v = 1; v <= 20; ++v)
        request.variables.push_back(v);
    request.group = 0;
    request.weight = 21;
    request.options = da::default_analysis_options();
    for (auto& option : request.options)
        option.second = true;
    QElapsedTimer timer;
    timer.start();
    const da::DataSetResults results = da::compute_data_set(data, request);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (results.table.rows.size() != 25 * 5) return 1;
    std::printf("%.4f %.1f\n", seconds, peak_mb());
    return 0;
}

int charts_memory(da::DataAnalyzerApp& app, QWidget& window)
{
    auto* variables = window.findChild<QListWidget*>(QStringLiteral("data_set_variables"));
    for (int i = 0; i < variables->count(); ++i)
        variables->item(i)->setCheckState(Qt::Checked);
    window.findChild<QComboBox*>(QStringLiteral("data_set_group"))->setCurrentIndex(1);
    wait_until_idle();
    const double before = current_mb();
    window.findChild<QPushButton*>(QStringLiteral("show_data_set_charts"))->click();
    wait_until_idle();
    QWidget* charts = app.data_set_commands().chart_window();
    if (!charts) return 1;
    for (const char* kind : {"Boxplot", "Histogram"}) {
        auto* box = charts->findChild<QCheckBox*>(QLatin1String(kind));
        const QSignalBlocker quiet(box);
        box->setChecked(true);
    }
    QElapsedTimer timer;
    timer.start();
    charts->findChild<QCheckBox*>(QStringLiteral("Q-Q Plot"))->setChecked(true);
    wait_until_idle();
    const double draw_seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const auto figures = static_cast<std::size_t>(charts->findChildren<QCustomPlot*>().size());
    if (figures == 0 || figures != app.data_set_commands().shown_charts().size()) return 1;
    const double shown = current_mb();
    timer.restart();
    QTest::keyClick(charts, Qt::Key_Escape);
    wait_until_idle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double close_seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (da::window_exists(app.data_set_commands().chart_window())) return 1;
    std::printf("%.4f %.4f %.1f %.1f %.1f\n", draw_seconds, close_seconds, before, shown, current_mb());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--weighted") == 0) return weighted_bench();
    // Workbooks are read in a child, this program started again, as the window does.
    if (const std::optional<int> status = da::answer_sheet_reader_option(argc, argv)) return *status;
    QApplication application(argc, argv);
    if (argc < 3) return 2;
    BenchPrompts prompts;
    prompts.path = QString::fromLocal8Bit(argv[2]);
    da::StdoutConsole console;
    auto* app = new da::DataAnalyzerApp(prompts, console);
    app->show();
    app->open_data_set_window();
    wait_until_idle();
    QWidget* window = app->data_set_window().data();
    auto* variables = window->findChild<QListWidget*>(QStringLiteral("data_set_variables"));
    auto* open = window->findChild<QPushButton*>(QStringLiteral("open_data_set_file"));

    QElapsedTimer timer;
    timer.start();
    open->click();
    wait_until_idle();
    const double open_seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (std::strcmp(argv[1], "--charts-memory") == 0) return charts_memory(*app, *window);
    if (variables->count() != 20) return 1;
    if (std::strcmp(argv[1], "--open") == 0) {
        std::printf("%.4f %.1f\n", open_seconds, peak_mb());
        return 0;
    }

    for (int i = 0; i < variables->count(); ++i)
        variables->item(i)->setCheckState(Qt::Checked);
    window->findChild<QComboBox*>(QStringLiteral("data_set_group"))->setCurrentIndex(1);
    if (std::strcmp(argv[1], "--charts") == 0) {
        window->findChild<QPushButton*>(QStringLiteral("show_data_set_charts"))->click();
        wait_until_idle();
        QWidget* charts = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->findChild<QCheckBox*>(QStringLiteral("Mean and 95% CI"))) charts = top;
        }
        if (!charts) return 1;
        // Two kinds ticked quietly, the third draws all three at once.
        for (const char* kind : {"Boxplot", "Violin Plot"}) {
            auto* box = charts->findChild<QCheckBox*>(QLatin1String(kind));
            const QSignalBlocker quiet(box);
            box->setChecked(true);
        }
        timer.restart();
        charts->findChild<QCheckBox*>(QStringLiteral("Mean and 95% CI"))->setChecked(true);
        wait_until_idle();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        if (charts->findChildren<QCustomPlot*>().size() != 60) return 1;
        std::printf("%.4f\n", seconds);
        return 0;
    }
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        box->setChecked(true);
    auto* table = window->findChild<QTableView*>(QStringLiteral("data_set_table"));
    timer.restart();
    window->findChild<QPushButton*>(QStringLiteral("compute_data_set"))->click();
    wait_until_idle();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (table->model()->rowCount() != 25 * 5) return 1;
    std::printf("%.4f\n", seconds);
    return 0;
}
