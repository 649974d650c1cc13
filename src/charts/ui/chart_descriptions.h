#pragma once

// What a screen reader says of a chart: a short Persian text of the number of values and the chart's main numbers,
// which is also the figure's tooltip. A chart kind with numbers of its own adds them in chart_description.

#include "charts/ui/renderers.h"

#include <QString>

#include <span>

class QCustomPlot;

namespace da {

// The description of `entry` drawn from `values` (a chart that was drawn: the values are finite).
QString chart_description(const ChartEntry& entry, std::span<const double> values);

// Makes figures charts to assistive technology; called before figures are made, once is enough.
void install_figure_accessibility();

// Makes a figure in a window a stop of the Tab order, a chart to assistive technology named `name`, with
// `description` as its accessible description and tooltip.
void make_figure_accessible(QCustomPlot& figure, const QString& name, const QString& description);

} // namespace da
