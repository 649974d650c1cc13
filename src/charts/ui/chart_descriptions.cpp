/*
 * Builds the text a screen reader gives for a chart and makes QCustomPlot widgets report
 * themselves as charts. chart_description starts with the number of values and adds numbers
 * matched to the chart kind, chosen by comparing the entry's plotting function; kinds without
 * numbers of their own get the smallest and largest value. When computing the numbers throws, only
 * the count is kept, except for memory exhaustion, which propagates. make_figure_accessible
 * installs the accessibility factory and puts the description on the widget both as its accessible
 * description and as its tooltip.
 */
#include "charts/ui/chart_descriptions.h"

#include "analysis/chart_statistics.h"
#include "analysis/further_measures.h"
#include "analysis/results.h"
#include "values/number_forms.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringList>

#include <qcustomplot.h>

#include <algorithm>
#include <exception>
#include <new>

namespace da {

namespace {

// The separators of a Persian list and of its parts.
const QString comma = QStringLiteral("، ");
const QString semicolon = QStringLiteral("؛ ");

// Values listed by name before the rest are only counted.
constexpr std::size_t listed_values = 10;

QString value_count_text(std::size_t count)
{
    return QStringLiteral("%1 مقدار").arg(count);
}

QString histogram_numbers(std::span<const double> values, int bin_count)
{
    const HistogramBins bins = histogram_bins(values, bin_count);
    QStringList parts;
    // Bin i runs from edges[i] to edges[i + 1], so edges holds one entry more than counts.
    for (std::size_t i = 0; i < bins.counts.size(); ++i)
        parts << QStringLiteral("%1 تا %2: %3")
                     .arg(format_fixed2(bins.edges[i]), format_fixed2(bins.edges[i + 1]))
                     .arg(bins.counts[i]);
    return QStringLiteral("دسته‌ها: ") + parts.join(comma);
}

QString outliers_text(const std::vector<double>& outliers)
{
    if (outliers.empty()) return QStringLiteral("بدون داده پرت");
    QStringList listed;
    for (std::size_t i = 0; i < std::min(outliers.size(), listed_values); ++i)
        listed << format_round_trip(outliers[i]);
    QString text = QStringLiteral("داده‌های پرت: ") + listed.join(comma);
    // With 13 outliers, ten are written out and the text ends by counting the other 3.
    if (outliers.size() > listed_values)
        text += QStringLiteral(" و %1 مقدار دیگر").arg(outliers.size() - listed_values);
    return text;
}

QString boxplot_numbers(std::span<const double> values)
{
    const BoxPlotStatistics stats = box_plot_statistics(values);
    // The quartiles and median use two fixed decimals; the whisker ends are written with
    // format_round_trip.
    return QStringLiteral(
               "چارک اول %1، میانه %2، چارک سوم %3؛ انتهای سبیل‌ها %4 و %5؛ ")
               .arg(format_fixed2(stats.first_quartile), format_fixed2(stats.median),
                    format_fixed2(stats.third_quartile), format_round_trip(stats.lower_whisker),
                    format_round_trip(stats.upper_whisker)) +
           outliers_text(stats.outliers);
}

// The shares as the pie labels its wedges (the first ten values).
QString pie_numbers(std::span<const double> values)
{
    const std::span<const double> shown = values.first(std::min(values.size(), listed_values));
    // Shares are taken of the shown values' own total: values 1 and 3 give 25 and 75 percent, and
    // an eleventh value changes nothing.
    double total = 0;
    for (double v : shown)
        total += v;
    QStringList parts;
    for (std::size_t i = 0; i < shown.size(); ++i)
        parts << QStringLiteral("Data %1: %2%").arg(i + 1).arg(format_fixed(shown[i] / total * 100, 1));
    return QStringLiteral("سهم‌ها: ") + parts.join(comma);
}

// The normality test the points are read for, as the results table writes it.
QString qq_numbers(std::span<const double> values)
{
    const Outcome<ShapiroWilk> test = shapiro_wilk(values);
    // A test that cannot run still yields a sentence: its reason goes through result_text just as
    // a result does.
    const QString text = test ? result_text(*test) : result_text(test.reason());
    return QStringLiteral("%1: %2").arg(QStringLiteral("آزمون نرمال بودن شاپیرو-ویلک"), text);
}

QString extremes_numbers(std::span<const double> values)
{
    // values is never empty here, because chart_description only computes numbers for a non-empty
    // span.
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("کمینه %1، بیشینه %2").arg(format_round_trip(*smallest), format_round_trip(*largest));
}

QAccessibleInterface* figure_accessibility(const QString& class_name, QObject* object)
{
    // Any other class gets nullptr, which leaves it to the other installed factories and to Qt's
    // own.
    if (class_name == QLatin1String(QCustomPlot::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Chart);
    return nullptr;
}

} // namespace

QString chart_description(const ChartEntry& entry, std::span<const double> values)
{
    QString numbers;
    if (!values.empty()) {
        try {
            // Each kind says what it draws; the others name the smallest and the largest value. A new kind with
            // numbers of its own adds them here.
            if (entry.func == plot_histogram)
                numbers = histogram_numbers(values, entry.params.bins);
            else if (entry.func == plot_boxplot)
                numbers = boxplot_numbers(values);
            else if (entry.func == plot_pie)
                numbers = pie_numbers(values);
            else if (entry.func == plot_qq)
                numbers = qq_numbers(values);
            else
                numbers = extremes_numbers(values);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            numbers.clear(); // the count alone
        }
    }
    const QString count = value_count_text(values.size());
    // Empty values give the count alone; otherwise the count and the numbers are joined with the
    // Persian semicolon.
    return numbers.isEmpty() ? count : count + semicolon + numbers;
}

void install_figure_accessibility()
{
    QAccessible::installFactory(figure_accessibility);
}

void make_figure_accessible(QCustomPlot& figure, const QString& name, const QString& description)
{
    install_figure_accessibility();
    // StrongFocus lets the keyboard reach the figure, so a screen reader can read its name and
    // description.
    figure.setFocusPolicy(Qt::StrongFocus);
    figure.setAccessibleName(name);
    figure.setAccessibleDescription(description);
    figure.setToolTip(description);
}

} // namespace da
