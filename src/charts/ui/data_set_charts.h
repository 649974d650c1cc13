#pragma once

// The charts of a data set: its chosen variables side by side, or each split by a group.
//
//     DataSetCharts charts(data, variables, grouping ? &*grouping : nullptr);
//     for (const DataSetFigure& figure : charts.figures(data_set_chart_names())) {
//         DrawnGroupedChart drawn = charts.draw(figure, 5, 4, settings);
//         ... charts.name(figure) names its file and its report section
//     }
//
// - Boxplot, Violin Plot and Mean and 95% CI: without a split one figure of all the variables side by side, titled
//   with the chart's name; with a split one figure per variable, a box (violin, mean) per group, titled "{name}".
// - Histogram and Q-Q Plot: one figure per variable and group, drawn as the one-sample chart and titled "{name}" or
//   "{name} — {group}".

#include "analysis/data_set.h"
#include "charts/ui/grouped_charts.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace da {

// The charts a data set draws, in the order their check boxes and --help list them.
QStringList data_set_chart_names();

// One figure of a data set's charts.
struct DataSetFigure
{
    QString chart;                       // one of data_set_chart_names()
    std::optional<std::size_t> variable; // the column; none for the variables side by side
    std::optional<std::uint32_t> group;  // the group of a histogram or Q-Q plot of a split
};

class DataSetCharts
{
public:
    // `data` and `grouping` (nullptr without a split) must outlive this object.
    DataSetCharts(const DataSet& data, std::vector<std::size_t> variables, const Grouping* grouping);

    // The figures of the charts named (others are ignored), chart by chart in data_set_chart_names() order, then
    // variable by variable and group by group.
    std::vector<DataSetFigure> figures(const QStringList& charts) const;

    // The figure's title: the chart's name, "{name}" or "{name} — {group}".
    QString title(const DataSetFigure& figure) const;
    // Its name for a report section and a file: "{chart}", "{chart} - {name}" or "{chart} - {name} - {group}".
    QString name(const DataSetFigure& figure) const;
    // The same for its picture files, each name and group as file_name_part() gives it.
    QString file_name(const DataSetFigure& figure) const;

    // Draws the figure into a figure of its own, as draw_grouped_chart does (the samples left out are named in
    // `left_out`; a figure that cannot be drawn has its `failure`). Running out of memory is thrown on.
    DrawnGroupedChart draw(const DataSetFigure& figure, double width_in, double height_in,
                           const PlotSettings& settings) const;

private:
    std::vector<double> values(std::size_t variable, std::optional<std::uint32_t> group) const;
    std::vector<NamedSample> samples(const DataSetFigure& figure) const;

    const DataSet& data_;
    std::vector<std::size_t> variables_;
    const Grouping* grouping_;
};

// The name made fit for a file on every system: the characters that Windows or a Unix file system cannot hold in
// a name (control characters, / \ : * ? " < > |) become "_", trailing dots and spaces go, and a name longer than
// 200 bytes of UTF-8 is cut there with "…".
QString file_name_text(const QString& name);

// A variable's or a group's name as a part of a file name: one that a file name would lose or blur (empty, "." or
// "..", or ending in spaces or dots) in parentheses, "(.)", "(..)", "( trailing )", "()"; any other as it is.
QString file_name_part(const QString& part);

} // namespace da
