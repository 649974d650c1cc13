#pragma once

// The contents of the several-variables window's chart window, laid out right to left as that window is: a check box
// per chart across variables and groups (and the bar chart of counts, with the choice of whose counts it draws),
// above a scrolling grid of the figures drawn.
// The window itself and what its check boxes draw belong to the caller.

#include "charts/ui/figures.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QGridLayout;
class QScrollArea;
class QWidget;

namespace da {

struct DataSetChartWindowParts
{
    std::vector<QCheckBox*> kinds; // one per name, in order, each named after its chart
    // Whose counts the bar chart of counts draws: "each ticked variable" first, then every column of the data set;
    // the data of a column is its position.
    QComboBox* counts_column = nullptr;
    QScrollArea* chart_area = nullptr;
    QWidget* container = nullptr;
    QGridLayout* grid = nullptr;
};

// Builds the contents into `window` with a check box per name, all unticked.
DataSetChartWindowParts build_data_set_chart_window(QWidget* window, const QStringList& chart_names);

// The names of the ticked check boxes, in order.
QStringList ticked_chart_kinds(const DataSetChartWindowParts& parts);
// Ticks exactly the named check boxes, without a signal.
void tick_chart_kinds(const DataSetChartWindowParts& parts, const QStringList& kinds);

// Offers the data set's columns for the bar chart of counts and chooses `chosen` (each ticked variable when none),
// without a signal.
void show_counts_columns(const DataSetChartWindowParts& parts, const QStringList& column_names,
                         std::optional<std::size_t> chosen);
// Chooses the column of the bar chart of counts (each ticked variable when none), without a signal.
void choose_counts_column(const DataSetChartWindowParts& parts, std::optional<std::size_t> chosen);
// The column chosen for the bar chart of counts; none for each ticked variable.
std::optional<std::size_t> chosen_counts_column(const DataSetChartWindowParts& parts);

// Takes the figures shown away with their cells.
void clear_data_set_figures(const DataSetChartWindowParts& parts);

// Replaces the figures shown by these, two to a row in the order given: the grid's cells adopt them. Returns them.
std::vector<QPointer<QCustomPlot>> show_data_set_figures(const DataSetChartWindowParts& parts,
                                                         std::vector<OwnedFigure> figures);

} // namespace da
