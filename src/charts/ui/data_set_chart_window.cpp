/*
 * Builds and drives the widgets of the data set's chart window: a row of check boxes, one per
 * chart name, then a combo box choosing whose counts the bar chart of counts draws, above a scroll
 * area that holds a grid of figure cells. build_data_set_chart_window returns the widget pointers
 * in a parts struct, and every other function here works through that struct. The setters block
 * signals, so the caller's handlers react only to the user's changes. Showing figures first clears
 * the grid. Clearing takes each figure in it out of the registry and deletes its cell, which takes
 * the figure with it. New cells are then made and each figure is released into one of them.
 */
#include "charts/ui/data_set_chart_window.h"

#include "charts/ui/chart_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace da {

DataSetChartWindowParts build_data_set_chart_window(QWidget* window, const QStringList& chart_names)
{
    window->setLayoutDirection(Qt::RightToLeft);
    DataSetChartWindowParts parts;
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(12, 12, 12, 12);
    auto* kinds = new QHBoxLayout;
    for (const QString& name : chart_names) {
        auto* box = new QCheckBox(name, window);
        // The object name, not the shown text, is what ticked_chart_kinds reports and
        // tick_chart_kinds matches on.
        box->setObjectName(name);
        kinds->addWidget(box);
        parts.kinds.push_back(box);
    }
    auto* counts_label = new QLabel(QStringLiteral("ستون شمارش:"), window);
    parts.counts_column = new QComboBox(window);
    parts.counts_column->setObjectName(QStringLiteral("data_set_counts_column"));
    parts.counts_column->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    counts_label->setBuddy(parts.counts_column);
    kinds->addSpacing(12);
    kinds->addWidget(counts_label);
    kinds->addWidget(parts.counts_column);
    kinds->addStretch(1);
    outer->addLayout(kinds);

    parts.chart_area = new QScrollArea(window);
    parts.chart_area->setObjectName(QStringLiteral("data_set_chart_area"));
    parts.chart_area->setWidgetResizable(true);
    // With the widget resizable and no horizontal scroll bar, the container follows the viewport's
    // width, so the figures fit across and scroll only vertically.
    parts.chart_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(parts.chart_area, 1);
    parts.grid = add_chart_grid(parts.chart_area);
    // The grid's parent widget is the one it is installed on; it is kept so the cells can be made
    // inside it.
    parts.container = parts.grid->parentWidget();
    return parts;
}

QStringList ticked_chart_kinds(const DataSetChartWindowParts& parts)
{
    QStringList ticked;
    for (const QCheckBox* box : parts.kinds) {
        if (box->isChecked()) ticked << box->objectName();
    }
    return ticked;
}

void tick_chart_kinds(const DataSetChartWindowParts& parts, const QStringList& kinds)
{
    for (QCheckBox* box : parts.kinds) {
        // The blocker is scoped to one iteration, so each box's signals come back once it is set.
        const QSignalBlocker quiet(box);
        box->setChecked(kinds.contains(box->objectName()));
    }
}

void show_counts_columns(const DataSetChartWindowParts& parts, const QStringList& column_names,
                         std::optional<std::size_t> chosen)
{
    const QSignalBlocker quiet(parts.counts_column);
    parts.counts_column->clear();
    // Entry 0 carries no data and stands for each ticked variable; column c becomes entry c + 1
    // with data c.
    parts.counts_column->addItem(QStringLiteral("هر متغیر انتخاب‌شده"));
    for (qsizetype c = 0; c < column_names.size(); ++c)
        parts.counts_column->addItem(column_names[c], QVariant::fromValue(c));
    choose_counts_column(parts, chosen);
}

void choose_counts_column(const DataSetChartWindowParts& parts, std::optional<std::size_t> chosen)
{
    const QSignalBlocker quiet(parts.counts_column);
    // Shifted by one past the first entry: column 3 is entry 4, and none is entry 0.
    parts.counts_column->setCurrentIndex(chosen ? static_cast<int>(*chosen) + 1 : 0);
}

std::optional<std::size_t> chosen_counts_column(const DataSetChartWindowParts& parts)
{
    const QVariant column = parts.counts_column->currentData();
    // The first entry has no data, and neither has an empty combo box, so both give none.
    if (!column.isValid()) return std::nullopt;
    return static_cast<std::size_t>(column.toLongLong());
}

void clear_data_set_figures(const DataSetChartWindowParts& parts)
{
    // Each grid item is a layout of cells; figures leave the registry before their cell is deleted
    // with them as its children.
    while (QLayoutItem* item = parts.grid->takeAt(0)) {
        if (QLayout* box = item->layout()) {
            while (QLayoutItem* inner = box->takeAt(0)) {
                if (QWidget* cell = inner->widget()) {
                    for (auto* figure : cell->findChildren<QCustomPlot*>())
                        close_figure(figure);
                    delete cell;
                }
                delete inner;
            }
        }
        delete item;
    }
    // A grid keeps its row count and stretches after its items go, so they are reset to keep old
    // stretches off the new rows.
    for (int r = 0; r < parts.grid->rowCount(); ++r)
        parts.grid->setRowStretch(r, 0);
}

std::vector<QPointer<QCustomPlot>> show_data_set_figures(const DataSetChartWindowParts& parts,
                                                         std::vector<OwnedFigure> figures)
{
    // The figures shown before go with their cells.
    clear_data_set_figures(parts);
    ChartWindowParts cells_of{nullptr, parts.chart_area, parts.container, parts.grid};
    const QList<QWidget*> cells = make_chart_cells(cells_of, static_cast<int>(figures.size()));
    std::vector<QPointer<QCustomPlot>> shown;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        // Released, the figure's deleter no longer runs, so it stays registered as open; the cell
        // takes ownership of it.
        QCustomPlot* figure = figures[i].release();
        // Sixty figures would each be drawn three times on their way to their cells' size.
        embed_figure(cells[static_cast<qsizetype>(i)], figure, false);
        // The returned pointers turn null if a cell later deletes its figure.
        shown.emplace_back(figure);
    }
    return shown;
}

} // namespace da
