#pragma once

// The statistics commands of the main window: the analysis selection window, the computation, and the results it
// leaves (kept as numbers; the results table and every output are drawn from them).

#include "app/secondary_window.h"

#include "analysis/results.h"

#include <memory>
#include <vector>

class QTreeWidgetItem;

namespace da {

class DataAnalyzerApp;
struct ValueList;

class StatisticsCommands
{
public:
    explicit StatisticsCommands(DataAnalyzerApp& app);

    // Getters
    AnalysisOptions& options() { return options_; }
    WindowSlot& window() { return window_; }
    const std::vector<Result>& results() const { return results_; }

    void open_analysis_selection_window();
    void confirm_and_calculate();
    void close_analysis_window();
    void calculate();

    // The grid changed: the line that says which entries the last computation could not read no longer applies.
    void grid_changed();
    // Follows the entries' texts: once they change, the results shown describe data that is gone.
    void watch_entries();
    bool results_stale() const { return stale_; }

private:
    // The results table's rows, made before anything changes; setting the results then takes no memory to speak of.
    using ResultTableRows = std::vector<std::unique_ptr<QTreeWidgetItem>>;
    static ResultTableRows result_table_rows(const std::vector<Result>& results);
    void set_results(std::vector<Result> results, ResultTableRows rows);
    // Frames the entries the computation could not read and says how many there were.
    void mark_unread_entries(const ValueList& data);
    // After a computation: the keyboard on the first result, and the line under the table announced.
    void focus_first_result();
    // The entries' texts changed after the computation: the table stays, faded, and the line under it says so.
    void entries_changed();

    DataAnalyzerApp& app_;
    AnalysisOptions options_ = default_analysis_options();
    WindowSlot window_;
    std::vector<Result> results_;
    bool stale_ = false;
};

} // namespace da
