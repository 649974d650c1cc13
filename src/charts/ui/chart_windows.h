#pragma once

// The contents of the chart windows: the chart selection window, the Word export window (the same layout),
// the chart window and the customisation window. Windows and the commands of their buttons belong to the caller.

#include "charts/plot_settings.h"
#include "charts/ui/renderers.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

class QComboBox;
class QCheckBox;
class QCustomPlot;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QWidget;

namespace da {

// A chart as offered in a selection window: its catalogue entry and its tick, bound to its check box.
struct ChartSelection
{
    const ChartEntry* entry = nullptr;
    bool var = false;
};
// In catalogue order. Check boxes point into it, so it is filled once per opening and never resized.
using ChartSelections = std::vector<ChartSelection>;

// A chart shown in the chart window.
struct PlotCanvas
{
    QPointer<QWidget> canvas;
    QPointer<QCustomPlot> figure;
    QString name;
};

struct ChartSelectionParts
{
    QList<QCheckBox*> boxes; // each named after its chart
    QPushButton* button = nullptr;
};

// The layout shared by the chart selection and Word export windows: a heading, each category's name in bold
// Arial 12 px followed by its charts' check boxes, and one button. Fills `selections` afresh, all unticked; the
// catalogue must outlive them.
ChartSelectionParts build_chart_selection_contents(QWidget* window, const QString& heading,
                                                   const ChartCatalogue& catalogue, ChartSelections& selections,
                                                   const QString& button_text);

// The ticked charts, in catalogue order.
std::vector<const ChartSelection*> ticked_charts(const ChartSelections& selections);

struct ChartWindowParts
{
    QPushButton* save_button = nullptr;
    QScrollArea* chart_area = nullptr;
    QWidget* container = nullptr;
    QGridLayout* grid = nullptr;
};

// The chart window: the save button above a scrolling chart area whose content takes the area's width.
ChartWindowParts build_chart_window_contents(QWidget* window);

// The content of a scrolling chart area: a frame holding the grid that make_chart_cells fills, returned (the frame
// is its parentWidget()).
QGridLayout* add_chart_grid(QScrollArea* area);

// Rows and columns of the chart grid for n charts: one row of n up to two, then two columns.
struct GridShape
{
    int rows;
    int columns;
};
GridShape chart_grid_shape(int chart_count);

// Puts the grid's cells in place (equal stretch for every row and column) and returns the cell frames,
// one per chart, filled row by row.
QList<QWidget*> make_chart_cells(const ChartWindowParts& parts, int chart_count);

// Embeds a figure in its cell: it asks for its size at 100 pixels per inch and follows the cell's size. It is drawn
// at once, or with `draw_now` false once the cell is shown and laid out (draw_when_laid_out).
void embed_figure(QWidget* cell, QCustomPlot* figure, bool draw_now = true);

// Draws each chart at 5 x 4 inches into its cell of the chart window, in order, and returns what is shown. A chart
// that cannot be drawn gets the console line "خطا در رسم نمودار {chart}: {error}" and an empty cell; running out of
// memory is thrown on.
std::vector<PlotCanvas> show_charts(const ChartWindowParts& parts, std::span<const ChartSelection* const> charts,
                                    std::span<const double> values, const PlotSettings& settings,
                                    const std::function<void(const QString&)>& console_line);

struct CustomizationParts
{
    QList<QComboBox*> combos;           // in the order of the settings, each named after its setting's key
    QList<QPushButton*> colour_buttons; // beside each combo box, named "choose_" and the setting's key
    QPushButton* confirm = nullptr;
};

// Asks the user for a colour, starting from `current` (invalid when the box holds no colour); nothing on cancel.
using ColourChooser = std::function<std::optional<QColor>(const QColor& current)>;

// The customisation window: an editable combo box per setting, each writing its setting as it changes to a colour,
// and beside it a button that writes the colour chosen in `choose_colour` as "#rrggbb". A text that is no colour is
// framed in red with a tooltip saying why, and never reaches the setting. `settings` must outlive the window.
CustomizationParts build_customization_contents(QWidget* window, PlotSettings& settings,
                                                const QStringList& color_options, const ColourChooser& choose_colour);

// What is wrong with a colour text, for its tooltip; empty when it is a colour.
QString colour_text_problem(const QString& text);
// The warning for the first combo box of the window, in the order of the settings, whose text is no colour: it
// names the setting and the text. Empty when every text is a colour.
QString refused_colour_warning(const QWidget* window);

} // namespace da
