#pragma once

#include <QFont>
#include <QPointer>
#include <QString>

#include "charts/ui/plot_style.h"

#include <memory>
#include <span>

class QCustomPlot;
class QCPTextElement;

namespace da {

struct ChartEntry;

// Figures are laid out at 100 pixels per inch: a 5 x 4 inch figure is 500 x 400 logical pixels.
inline constexpr double figure_dpi = 100.0;

// Line widths and marker sizes are given in points (1/72 inch).
inline constexpr double points_to_pixels(double points)
{
    return points * figure_dpi / 72.0;
}

// The font of titles, axis labels and tick labels: families that cover Persian, at a size in pixels.
QFont chart_font(int pixel_size);

// Makes a new figure of the given size in inches with one axes rectangle, styled from the four
// colour settings (axes background, tick/label colour, border/grid colour, title colour) and titled
// `chart_name`. The figure has no parent, is registered as open and becomes the current figure.
// Throws ColorError (the figure already deleted) when a colour setting it reads is not a colour, and
// ChartError for a size that is not a positive number of inches (under 1000).
QCustomPlot* prepare_chart_figure(double width_in, double height_in, const QString& chart_name,
                                  const PlotSettings& settings);

// Owns a figure made by prepare_chart_figure that no window has adopted: forgets it in the registry and deletes it.
struct FigureDeleter
{
    void operator()(QCustomPlot* figure) const;
};
using OwnedFigure = std::unique_ptr<QCustomPlot, FigureDeleter>;

// A chart drawn into a figure of its own: the figure, or no figure and the description of why the chart could not
// be drawn (a bad colour setting, values the renderer refuses, ...).
struct DrawnChart
{
    OwnedFigure figure;
    QString failure; // empty when drawn
};

// Draws the catalogue entry's chart with the values into a new figure of the given size titled with its name
// (prepare_chart_figure, then the renderer). Running out of memory is no fault of the chart: std::bad_alloc is
// thrown on.
DrawnChart draw_chart(const ChartEntry& entry, std::span<const double> values, double width_in, double height_in,
                      const PlotSettings& settings);

// The console line of a chart that could not be drawn: "خطا در رسم نمودار {chart}: {failure}".
QString chart_not_drawn_line(const QString& chart_name, const QString& failure);

// The figure made last by prepare_chart_figure, while it is open and alive; otherwise nullptr.
QCustomPlot* current_figure();

// The registry forgets the figure; the widget itself lives on for whoever owns it.
void close_figure(QCustomPlot* figure);

// Forgets every open figure and deletes those that no window has adopted as a child (a figure
// embedded in a window belongs to that window and goes with it).
void discard_all_figures();

// Forgets these figures and deletes them, whether or not a window adopted them.
void discard_figures(std::span<const QPointer<QCustomPlot>> figures);
// Gives the memory the process has freed back to the system: the allocator keeps freed pages that lie between
// blocks still in use, and after a thousand figures have gone that is most of what they took.
void release_freed_memory();

int open_figure_count();
bool is_figure_open(const QCustomPlot* figure);

// Leaves a figure made by prepare_chart_figure undrawn until it is shown, laid out and painted: it is then drawn
// once, at the size its place gives it, however many times the layout resizes it meanwhile, and not at all while it
// stays out of sight (scrolled away). For figures put into a window together; an explicit replot still draws at once.
void draw_when_laid_out(QCustomPlot& figure);

// The title element that prepare_chart_figure put above the axes, or nullptr.
QCPTextElement* figure_title(const QCustomPlot& figure);

} // namespace da
