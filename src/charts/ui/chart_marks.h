#pragma once

// Pieces of charts drawn the same way by the one-sample renderers and the charts across samples: pens, the box of
// a box plot and the body and lines of a violin at a horizontal position.
// This header names QCustomPlot types: include it from chart sources only.

#include "analysis/chart_statistics.h"

#include <QColor>
#include <QPen>

#include <span>

class QCustomPlot;
class QCPStatisticalBox;

namespace da {

QColor with_alpha(QColor color, double alpha);

// A pen `width_pt` points wide with round joins.
QPen line_pen(const QColor& color, double width_pt);

// An empty box-plot plottable styled as the box plot draws: boxes filled with `fill` and outlined in black, black
// whiskers and caps, a red median, hollow black circles beyond the whiskers.
QCPStatisticalBox* add_box_plot(QCustomPlot& fig, const QColor& fill);

// One box at `position`: box_plot_statistics as they are.
void add_box(QCPStatisticalBox& boxes, double position, const BoxPlotStatistics& stats);

// A violin at `position`: the density outline (gaussian_kde_scott at 100 points) mirrored about the position and
// scaled so that its widest point is 0.5 across, filled with `fill`, and short lines at the minimum, maximum, mean
// and median with a line from the minimum to the maximum. Values without spread (one value, all equal) draw the
// lines only. Returns half the width drawn. The values must be finite.
double draw_violin(QCustomPlot& fig, double position, std::span<const double> values, const QColor& fill);

} // namespace da
