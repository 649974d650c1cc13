#pragma once

// Charts across several samples: the variables of a data set side by side, or one variable split by a group.
//
// Each sample is drawn at a horizontal position of its own, 1, 2, ... in the order given, and the axis shows its
// label there. Labels are set apart for bidi (U+2068 ... U+2069), so a Persian or mixed Persian and Latin text reads
// in its own direction; they are shortened with an ellipsis past 1.5 inches, and when they do not fit side by side
// they turn 45 degrees, then 90 degrees with only every k-th shown, at whatever size the figure is drawn.
//
// How to draw them (the figure gets its title, colours and failure handling as a one-sample chart does):
//
//     std::vector<NamedSample> samples{{u"قد"_s, heights}, {u"وزن"_s, weights}};  // or one per group
//     DrawnGroupedChart chart = draw_grouped_chart(GroupedChart::boxplot, u"Boxplot"_s, samples, 5, 4, settings);
//     if (!chart.figure) console(chart_not_drawn_line(u"Boxplot"_s, chart.failure));
//     for (const QString& note : chart.left_out) console(chart_not_drawn_line(u"Boxplot"_s, note));
//
//     FrequencyTable table = frequency_table(cells);
//     DrawnChart bars = draw_count_bars(bar_chart_of_counts_name, table.counts.values, 5, 4, settings);
//
// Histograms and Q-Q plots of each variable and group (small multiples) are the one-sample charts: copy the
// catalogue's entry, give it the figure's title as its name and call draw_chart with the sample's values.
//
//     ChartEntry entry = *find_chart(catalogue, u"Q-Q Plot");
//     entry.name = u"%1 — %2"_s.arg(name, group); // the figure's title
//     DrawnChart qq = draw_chart(entry, values, 5, 4, settings);
//
// The one-sample rule holds for each sample: a sample that is empty or holds an infinity or NaN cannot be drawn.
// Such a sample is left out (its position and label stay, empty) and named in `left_out` as "{label}: {why}"; a
// figure none of whose samples can be drawn is not drawn at all (ChartError).

#include "analysis/frequency_table.h"
#include "charts/plot_settings.h"
#include "charts/ui/figures.h"
#include "charts/ui/renderers.h"

#include <QString>

#include <span>
#include <vector>

class QCustomPlot;

namespace da {

struct NamedSample
{
    QString label;              // the variable's name or the group's text
    std::vector<double> values; // in any order
};

// The names of the charts across samples, as figure titles and check boxes show them.
inline const QString grouped_boxplot_name = QStringLiteral("Boxplot");
inline const QString grouped_violinplot_name = QStringLiteral("Violin Plot");
inline const QString mean_ci_name = QStringLiteral("Mean and 95% CI");
inline const QString bar_chart_of_counts_name = QStringLiteral("Bar Chart of Counts");

namespace chart_defaults {
inline const ChartParams mean_ci{10, QStringLiteral("steelblue"), {}, {}};
inline const ChartParams count_bars{10, QStringLiteral("orange"), {}, {}};
} // namespace chart_defaults

// A box plot per sample (box_plot_statistics: quartiles, whiskers within 1.5 interquartile ranges, outliers), drawn
// as the one-sample box plot; one value gives a box without whiskers. Vertical axis "مقادیر". Returns the notes of
// the samples left out.
std::vector<QString> plot_grouped_boxplot(QCustomPlot& fig, std::span<const NamedSample> samples,
                                          const ChartParams& params = chart_defaults::boxplot);

// A violin per sample, as the one-sample violin (each scaled to its own widest point); a sample without spread
// draws only its lines. Vertical axis "مقادیر".
std::vector<QString> plot_grouped_violinplot(QCustomPlot& fig, std::span<const NamedSample> samples,
                                             const ChartParams& params = chart_defaults::violinplot);

// A marker at each sample's mean and an error bar over its 95% confidence interval (mean_with_interval, the
// interval of the further statistic), both in `color`; a sample of one value gets the marker alone. Vertical axis
// "مقادیر".
std::vector<QString> plot_mean_ci(QCustomPlot& fig, std::span<const NamedSample> samples,
                                  const ChartParams& params = chart_defaults::mean_ci);

// A bar per distinct value of a frequency table, as high as its count, labelled with the value; missing cells have
// no bar. At most the max_frequency_rows values a table shows. Vertical axis "فراوانی". ChartError for no values.
void plot_count_bars(QCustomPlot& fig, std::span<const FrequencyCount> counts,
                     const ChartParams& params = chart_defaults::count_bars);

enum class GroupedChart { boxplot, violinplot, mean_ci };

// A chart across samples drawn into a figure of its own (prepare_chart_figure titled `title`, then the chart with
// its catalogue colours): the figure and the samples left out, or no figure and why. Running out of memory is
// thrown on, as in draw_chart.
struct DrawnGroupedChart
{
    OwnedFigure figure;
    QString failure;               // empty when drawn
    std::vector<QString> left_out; // "{label}: {why}" for each sample not drawn
};
DrawnGroupedChart draw_grouped_chart(GroupedChart kind, const QString& title, std::span<const NamedSample> samples,
                                     double width_in, double height_in, const PlotSettings& settings);

// The bar chart of counts in a figure of its own, as draw_chart draws a catalogue chart.
DrawnChart draw_count_bars(const QString& title, std::span<const FrequencyCount> counts, double width_in,
                           double height_in, const PlotSettings& settings);

} // namespace da
