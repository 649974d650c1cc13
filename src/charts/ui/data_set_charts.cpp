/*
 * Turns a data set, its chosen variable columns and an optional grouping into figure descriptions,
 * then names and draws them. figures() lists them chart by chart in a fixed order. title, name and
 * file_name build their strings from the same chart, variable and group. draw sends a histogram or
 * Q-Q plot to the catalogue's one-sample renderer, with one variable's values, optionally those of
 * one group. The three grouped charts go to draw_grouped_chart with one sample per variable, or
 * one per group of a single variable. The catalogue is built once, on first use. file_name_text
 * and file_name_part fit text for file names.
 */
#include "charts/ui/data_set_charts.h"

#include "charts/ui/renderers.h"

#include <qcustomplot.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace da {

namespace {

const QString histogram_name = u"Histogram"_s;
const QString qq_name = u"Q-Q Plot"_s;

// The charts of one sample per figure, drawn by the catalogue's renderer.
bool is_one_sample_chart(const QString& chart)
{
    return chart == histogram_name || chart == qq_name;
}

const ChartCatalogue& catalogue()
{
    // A function-local static is built on the first call, and its initialisation is thread-safe
    // under the language rules.
    static const ChartCatalogue charts = make_chart_catalogue();
    return charts;
}

} // namespace

QStringList data_set_chart_names()
{
    return {grouped_boxplot_name, grouped_violinplot_name, histogram_name, mean_ci_name, qq_name};
}

DataSetCharts::DataSetCharts(const DataSet& data, std::vector<std::size_t> variables, const Grouping* grouping)
    : data_(data), variables_(std::move(variables)), grouping_(grouping)
{
}

std::vector<DataSetFigure> DataSetCharts::figures(const QStringList& charts) const
{
    std::vector<DataSetFigure> out;
    // Walking the fixed list rather than `charts` fixes the order and drops unknown or repeated
    // names: each chart yields its figures at most once.
    for (const QString& chart : data_set_chart_names()) {
        if (!charts.contains(chart)) continue;
        if (is_one_sample_chart(chart)) {
            for (std::size_t variable : variables_) {
                if (!grouping_) {
                    out.push_back({chart, variable, std::nullopt});
                    continue;
                }
                // Every group name gets a figure, even a group with no values; for example, 2
                // variables and 3 groups give 6 histograms.
                for (std::uint32_t g = 0; g < grouping_->names.size(); ++g)
                    out.push_back({chart, variable, g});
            }
        } else if (grouping_) {
            for (std::size_t variable : variables_)
                out.push_back({chart, variable, std::nullopt});
        } else {
            // Without a split, the grouped charts draw all variables in one figure, so it carries
            // no variable.
            out.push_back({chart, std::nullopt, std::nullopt});
        }
    }
    return out;
}

QString DataSetCharts::title(const DataSetFigure& figure) const
{
    if (!figure.variable) return figure.chart;
    const QString& variable = data_.columns.at(*figure.variable).name;
    if (!figure.group) return variable;
    // A group is only set when figures() had a grouping, so grouping_ is non-null here.
    return u"%1 — %2"_s.arg(variable, grouping_->names.at(*figure.group));
}

QString DataSetCharts::name(const DataSetFigure& figure) const
{
    QString name = figure.chart;
    if (figure.variable) name += u" - "_s + data_.columns.at(*figure.variable).name;
    if (figure.group) name += u" - "_s + grouping_->names.at(*figure.group);
    return name;
}

QString DataSetCharts::file_name(const DataSetFigure& figure) const
{
    QString name = figure.chart;
    if (figure.variable) name += u" - "_s + file_name_part(data_.columns.at(*figure.variable).name);
    if (figure.group) name += u" - "_s + file_name_part(grouping_->names.at(*figure.group));
    return name;
}

std::vector<double> DataSetCharts::values(std::size_t variable, std::optional<std::uint32_t> group) const
{
    const DataColumn& column = data_.columns.at(variable);
    // Without a group, the column's numbers are returned whole.
    if (!group) return column.numbers;
    std::vector<double> values;
    for (std::size_t i = 0; i < column.numbers.size(); ++i) {
        // number_rows gives each number's data row, so the group is looked up by row, not by the
        // number's position among the numbers.
        if (grouping_->row_group[column.number_rows[i]] == *group) values.push_back(column.numbers[i]);
    }
    return values;
}

std::vector<NamedSample> DataSetCharts::samples(const DataSetFigure& figure) const
{
    std::vector<NamedSample> samples;
    // No variable means the variables side by side: one sample per chosen variable, labelled with
    // its column's name.
    if (!figure.variable) {
        for (std::size_t variable : variables_)
            samples.push_back({data_.columns.at(variable).name, values(variable, std::nullopt)});
        return samples;
    }
    // One pass over the variable's numbers puts each into its group's sample.
    const DataColumn& column = data_.columns.at(*figure.variable);
    // One sample per group name, in name order; numbers in rows with no group are dropped, and an
    // empty group keeps its empty sample.
    samples.resize(grouping_->names.size());
    for (std::size_t g = 0; g < samples.size(); ++g)
        samples[g].label = grouping_->names[g];
    for (std::size_t i = 0; i < column.numbers.size(); ++i) {
        const std::uint32_t group = grouping_->row_group[column.number_rows[i]];
        if (group != Grouping::no_group) samples[group].values.push_back(column.numbers[i]);
    }
    return samples;
}

DrawnGroupedChart DataSetCharts::draw(const DataSetFigure& figure, double width_in, double height_in,
                                      const PlotSettings& settings) const
{
    if (is_one_sample_chart(figure.chart)) {
        // figures() gives every one-sample figure a variable, so dereferencing is sound for
        // figures made there.
        const std::vector<double> sample = values(*figure.variable, figure.group);
        DrawnChart one = draw_chart(*find_chart(catalogue(), figure.chart), sample, width_in, height_in, settings);
        if (one.figure) {
            if (QCPTextElement* heading = figure_title(*one.figure)) heading->setText(title(figure));
        }
        // A one-sample chart leaves out nothing, so its list of samples left out is empty.
        return {std::move(one.figure), std::move(one.failure), {}};
    }
    // Any chart other than the two grouped plots is taken as the mean and confidence interval
    // chart.
    const GroupedChart kind = figure.chart == grouped_boxplot_name      ? GroupedChart::boxplot
                              : figure.chart == grouped_violinplot_name ? GroupedChart::violinplot
                                                                        : GroupedChart::mean_ci;
    const std::vector<NamedSample> drawn = samples(figure);
    return draw_grouped_chart(kind, title(figure), drawn, width_in, height_in, settings);
}

QString file_name_part(const QString& part)
{
    // "." and ".." end in a dot, so they count here too: "x." becomes "(x.)" and "" becomes "()".
    const bool blurred = part.isEmpty() || part.endsWith(u'.') || part.endsWith(u' ');
    return blurred ? u'(' + part + u')' : part;
}

QString file_name_text(const QString& name)
{
    QString text;
    text.reserve(name.size());
    for (const QChar c : name) {
        // Control characters below 0x20, DEL and the nine characters listed each become "_".
        const bool unfit = c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"/\\:*?\"<>|").contains(c);
        text += unfit ? u'_' : c;
    }
    // Stripped after replacement, so "a. ." ends as "a".
    while (text.endsWith(u'.') || text.endsWith(u' '))
        text.chop(1);
    constexpr qsizetype longest_bytes = 200;
    // The limit is in UTF-8 bytes, not characters.
    if (text.toUtf8().size() > longest_bytes) {
        // Cut at a whole character (a surrogate pair stays whole) so that the name with "…" (3 bytes) fits.
        qsizetype bytes = 0;
        qsizetype end = 0;
        while (end < text.size()) {
            // A high surrogate followed by another unit is taken as a pair; one at the very end is
            // taken alone.
            const qsizetype length = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
            const qsizetype size = QStringView(text).mid(end, length).toUtf8().size();
            // Stopping at 197 bytes leaves room for the 3-byte "…". For example, 150 two-byte
            // characters (300 bytes) keep 98 characters, 196 bytes, and end at 199 bytes with the
            // ellipsis.
            if (bytes + size > longest_bytes - 3) break;
            bytes += size;
            end += length;
        }
        text = text.left(end) + u'…';
    }
    // A name that strips to nothing, such as "...", becomes "_".
    if (text.isEmpty()) text = u"_"_s;
    return text;
}

} // namespace da
