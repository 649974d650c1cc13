#pragma once

// The commands of the several-variables window: its data set (from a file, a dropped file, the column window or
// the clipboard), the computation of the chosen variables by group, the table's outputs (clipboard, CSV or
// workbook, Word or PDF report) and the sending of one variable's numbers to the main grid.

#include "app/secondary_window.h"

#include "analysis/data_set.h"
#include "analysis/frequency_table.h"
#include "analysis/results.h"
#include "analysis/ui/data_set_window.h"
#include "charts/ui/data_set_chart_window.h"
#include "charts/ui/figures.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QCustomPlot;

namespace da {

class DataAnalyzerApp;
class DocxDocument;
class TempFiles;

class DataSetCommands
{
public:
    explicit DataSetCommands(DataAnalyzerApp& app);

    // Getters
    WindowSlot& window() { return window_; }
    const ResultsTable& table() const { return table_; }
    WindowSlot& chart_window() { return chart_window_; }
    // The figures the chart window shows, in order, and the names of their charts ("{chart} - {name} - {group}").
    const std::vector<QPointer<QCustomPlot>>& shown_charts() const { return shown_charts_; }
    const QStringList& shown_chart_names() const { return shown_chart_names_; }

    void open_data_set_window();
    void close_data_set_window();
    // Opens the window (or takes the open one) and reads the file into it.
    void open_data_set_file(const QString& path);
    void choose_data_set_file();
    void paste_data_set();
    void compute_data_set();
    void copy_data_set_table();
    void save_data_set_results();
    void save_data_set_report();
    void send_data_set_values();
    // The frequency table of the column chosen under "فراوانی" takes the table's place, with its outputs.
    void show_frequency_table();
    // The chart window of the ticked variables (split by the chosen group) and of the counts of a column chosen in
    // it (the grouping column at first), or of each ticked variable's values. Its figures are drawn one by one under
    // the progress dialog; a cancel leaves the window as it was, figures and choices.
    void open_data_set_charts();
    void close_data_set_charts();
    void draw_data_set_charts();

private:
    // The data sets of a file's sheets (or of a pasted range) replace the window's; `file` is empty for a paste.
    void take_data_sets(std::vector<DataSet> sheets, std::vector<QString> names, const QString& file);
    void show_sheet(int sheet);
    // Which variable (and group) the table's current cell belongs to, when it is a variable's cell.
    struct SentColumn
    {
        std::size_t column;
        std::optional<std::uint32_t> group;
    };
    std::optional<SentColumn> current_variable() const;
    // Accepts a file dropped on the window.
    void accept_drops(SecondaryWindow* window);
    // The report's charts after its table: the ticked kinds of the chart window, drawn for the table shown.
    void add_report_figures(DocxDocument& document, TempFiles& temp_files);
    // The chart window's figures are deleted, their memory given back.
    void discard_shown_charts();
    // Draws the figures of the chart kinds for the ticked variables (by the chosen group) and the counts of a column
    // (of each ticked variable when none), under the progress dialog. Throws Cancelled and DataSetError.
    void draw_chart_figures(const QStringList& kinds, std::optional<std::size_t> counts_column,
                            std::vector<OwnedFigure>& figures, QStringList& names);

    DataAnalyzerApp& app_;
    WindowSlot window_;
    DataSetWindowParts parts_;
    AnalysisOptions options_;
    std::vector<DataSet> sheets_;
    std::vector<QString> sheet_names_;
    QString file_; // the file's name, empty for a pasted range
    int sheet_ = -1;
    // The last computation: its table, what it was asked and its groups, and the source line it describes.
    ResultsTable table_;
    DataSetRequest request_;
    std::optional<Grouping> grouping_;
    QString source_line_;
    // What the table shows: the descriptives, or the frequency table of a column (its name, its counts and note).
    bool frequencies_shown_ = false;
    QString frequency_name_;
    FrequencyCounts frequency_counts_;
    QString frequency_note_;
    // The chart window, its chosen kinds (kept while the window is closed), the column of its counts and what it
    // shows.
    WindowSlot chart_window_;
    DataSetChartWindowParts chart_parts_;
    QStringList chart_kinds_;
    std::optional<std::size_t> counts_column_;
    std::vector<QPointer<QCustomPlot>> shown_charts_;
    QStringList shown_chart_names_;
};

} // namespace da
