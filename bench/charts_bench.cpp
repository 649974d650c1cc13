// Times the twelve charts: drawn on screen at 5 x 4 inches with 10 and 10,000 values, and written as
// PNG pictures at 300 dpi with a tight bounding box at 8 x 6 inches; and the Q-Q plot of 1,000,000 values
// drawn on screen. Prints "name seconds" lines, each the median of several runs.

#include "charts/ui/chart_export.h"
#include "charts/ui/figures.h"
#include "charts/ui/plot_style.h"
#include "charts/ui/renderers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QTemporaryDir>
#include <QWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int runs = 5;

std::vector<double> sample_values(std::size_t count)
{
    std::mt19937 generator(12345);
    std::normal_distribution<double> normal(50.0, 15.0);
    std::vector<double> values(count);
    // Positive values, so that the pie chart draws too.
    for (double& v : values)
        v = std::max(0.5, normal(generator));
    return values;
}

double median_seconds(const std::function<void()>& work)
{
    work(); // warm-up: fonts and caches
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

std::vector<QCustomPlot*> draw_all(const da::ChartCatalogue& catalogue, const std::vector<double>& values,
                                   double width_in, double height_in)
{
    const da::PlotSettings settings = da::default_plot_settings();
    std::vector<QCustomPlot*> figures;
    for (const da::ChartCategory& category : catalogue) {
        for (const da::ChartEntry& entry : category.charts) {
            if (entry.name == QStringLiteral("Q-Q Plot")) continue; // timed on its own
            QCustomPlot* figure = da::prepare_chart_figure(width_in, height_in, entry.name, settings);
            entry.func(*figure, values, entry.params);
            figures.push_back(figure);
        }
    }
    return figures;
}

// As the chart window shows them: embedded in a window (two to a row), laid out, replotted and painted.
void charts_on_screen(const da::ChartCatalogue& catalogue, const std::vector<double>& values)
{
    QWidget window;
    auto* grid = new QGridLayout(&window);
    int replots = 0;
    int cell = 0;
    for (QCustomPlot* figure : draw_all(catalogue, values, 5, 4)) {
        QObject::connect(figure, &QCustomPlot::afterReplot, [&replots] { ++replots; });
        figure->setFixedSize(figure->size()); // the 5 x 4 inches it was made with
        grid->addWidget(figure, cell / 2, cell % 2);
        ++cell;
    }
    window.show();
    QApplication::processEvents();
    if (replots < cell) std::fprintf(stderr, "only %d of %d charts were drawn\n", replots, cell);
    window.close();
    da::discard_all_figures();
}

// The Q-Q plot of a million values as the chart window shows it: drawn, embedded, laid out and painted.
void qq_on_screen(const std::vector<double>& values)
{
    QWidget window;
    auto* grid = new QGridLayout(&window);
    QCustomPlot* figure = da::prepare_chart_figure(5, 4, QStringLiteral("Q-Q Plot"), da::default_plot_settings());
    da::plot_qq(*figure, values);
    int replots = 0;
    QObject::connect(figure, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    figure->setFixedSize(figure->size());
    grid->addWidget(figure, 0, 0);
    window.show();
    QApplication::processEvents();
    if (replots < 1) std::fprintf(stderr, "the Q-Q plot was not drawn\n");
    window.close();
    da::discard_all_figures();
}

void charts_to_png(const da::ChartCatalogue& catalogue, const std::vector<double>& values, const QString& dir)
{
    const std::vector<QCustomPlot*> figures = draw_all(catalogue, values, 8, 6);
    std::vector<QString> paths;
    for (std::size_t i = 0; i < figures.size(); ++i)
        paths.push_back(QStringLiteral("%1/chart%2.png").arg(dir).arg(i));
    for (const QString& error : da::write_chart_pngs(figures, paths)) {
        if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    }
    da::discard_all_figures();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const da::ChartCatalogue catalogue = da::make_chart_catalogue();
    const std::vector<double> ten = sample_values(10);
    const std::vector<double> ten_thousand = sample_values(10000);

    std::printf("charts12_n10_seconds %.4f\n", median_seconds([&] { charts_on_screen(catalogue, ten); }));
    std::printf("charts12_n10000_seconds %.4f\n", median_seconds([&] { charts_on_screen(catalogue, ten_thousand); }));

    const std::vector<double> million = sample_values(1000000);
    std::printf("qq_1m_seconds %.4f\n", median_seconds([&] { qq_on_screen(million); }));

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    std::printf("png12_300dpi_seconds %.4f\n", median_seconds([&] { charts_to_png(catalogue, ten, dir.path()); }));
    return 0;
}
