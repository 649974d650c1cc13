#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>
#include <vector>

#include "charts/chart_errors.h"

class QCustomPlot;

namespace da {

// The parameters a chart is drawn with; each renderer reads the ones it needs.
struct ChartParams
{
    int bins = 10;      // histogram only
    QString color;      // every chart but the pie (the Q-Q plot's markers)
    QStringList colors; // pie only, cycled over the wedges
    QString line_color; // the Q-Q plot's reference line
};

// The catalogue's parameters of each chart kind; a renderer called without parameters uses them.
namespace chart_defaults {
inline const ChartParams histogram{10, QStringLiteral("skyblue"), {}, {}};
inline const ChartParams boxplot{10, QStringLiteral("lightgreen"), {}, {}};
inline const ChartParams violinplot{10, QStringLiteral("lightcoral"), {}, {}};
inline const ChartParams ecdf{10, QStringLiteral("lightsalmon"), {}, {}};
inline const ChartParams line{10, QStringLiteral("steelblue"), {}, {}};
inline const ChartParams scatter{10, QStringLiteral("tomato"), {}, {}};
inline const ChartParams area{10, QStringLiteral("lightseagreen"), {}, {}};
inline const ChartParams step{10, QStringLiteral("mediumpurple"), {}, {}};
inline const ChartParams pie{10,
                             {},
                             {QStringLiteral("gold"), QStringLiteral("yellowgreen"), QStringLiteral("lightcoral"),
                              QStringLiteral("lightskyblue")},
                             {}};
inline const ChartParams bar{10, QStringLiteral("orange"), {}, {}};
inline const ChartParams stem{10, QStringLiteral("darkkhaki"), {}, {}};
inline const ChartParams quiver{10, QStringLiteral("darkcyan"), {}, {}};
// The marker and line colour settings' defaults, until the customisation pushes others.
inline const ChartParams qq{10, QStringLiteral("tomato"), {}, QStringLiteral("steelblue")};
} // namespace chart_defaults

// Renderers draw the values into a figure made by prepare_chart_figure: the chart, its axis labels and
// whatever axis ranges and ticks the kind needs. They throw ChartError for values they cannot draw
// (none, infinities, NaN, a negative pie value) and ColorError for a colour text that is no colour.
//
// Axis ranges not fixed by a chart kind follow the data: the extent of what is drawn plus 5% on each
// side; a single value gets 5% of itself each side. Bars (histogram, bar chart) stand on 0: the range
// includes 0 and keeps no margin beyond it. The area and stem charts include 0, where fill and stems end.
void plot_histogram(QCustomPlot& fig, std::span<const double> data,
                    const ChartParams& params = chart_defaults::histogram);
void plot_boxplot(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::boxplot);
void plot_violinplot(QCustomPlot& fig, std::span<const double> data,
                     const ChartParams& params = chart_defaults::violinplot);
void plot_ecdf(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::ecdf);
void plot_line(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::line);
void plot_scatter(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::scatter);
void plot_area(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::area);
void plot_step(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::step);
void plot_pie(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::pie);
void plot_bar(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::bar);
void plot_stem(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::stem);
void plot_quiver(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::quiver);
// The normal Q-Q plot (normal_qq_points): markers in the pushed marker colour (else `color`), the reference line in
// the pushed line colour (else `line_color`). Fewer than two values, or all equal, cannot be drawn (ChartError).
// A million values are thinned to what a 300-dpi page can tell apart, keeping both tails.
void plot_qq(QCustomPlot& fig, std::span<const double> data, const ChartParams& params = chart_defaults::qq);

// The chart catalogue: four categories of charts, each with its renderer and parameters.
using Renderer = void (*)(QCustomPlot&, std::span<const double>, const ChartParams&);

struct ChartEntry
{
    QString name;
    Renderer func = nullptr;
    ChartParams params;
};

struct ChartCategory
{
    QString name;
    std::vector<ChartEntry> charts;
};

using ChartCatalogue = std::vector<ChartCategory>;

ChartCatalogue make_chart_catalogue();

// The entry of `name` in the first category that holds it, or nullptr.
const ChartEntry* find_chart(const ChartCatalogue& catalogue, QStringView name);

// The names of the catalogue's charts, category by category, in catalogue order.
QStringList chart_names(const ChartCatalogue& catalogue);

} // namespace da
