#pragma once

// The contents of the several-variables window's chart window, laid out right to left as that window is: a check box
// per chart across variables and groups (and the bar chart of counts), above a scrolling grid of the figures drawn.
// The window itself and what its check boxes draw belong to the caller.

#include "charts/ui/figures.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QCheckBox;
class QCustomPlot;
class QGridLayout;
class QScrollArea;
class QWidget;

namespace da {

struct DataSetChartWindowParts
{
    std::vector<QCheckBox*> kinds; // one per name, in order, each named after its chart
    QScrollArea* chart_area = nullptr;
    QWidget* container = nullptr;
    QGridLayout* grid = nullptr;
};

// Builds the contents into `window` with a check box per name, all unticked.
DataSetChartWindowParts build_data_set_chart_window(QWidget* window, const QStringList& chart_names);

// The names of the ticked check boxes, in order.
QStringList ticked_chart_kinds(const DataSetChartWindowParts& parts);

// Replaces the figures shown by these, two to a row in the order given: the grid's cells adopt them. Returns them.
std::vector<QPointer<QCustomPlot>> show_data_set_figures(const DataSetChartWindowParts& parts,
                                                         std::vector<OwnedFigure> figures);

} // namespace da
