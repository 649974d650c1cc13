#pragma once

// The Word report commands: the report of the chart window, and the Word export window with its report (as Word
// or PDF by the chosen file name).

#include "app/secondary_window.h"

#include "charts/ui/chart_windows.h"

namespace da {

class DataAnalyzerApp;

class ReportCommands
{
public:
    explicit ReportCommands(DataAnalyzerApp& app);

    // Getters
    ChartSelections& selected_word_plots() { return selected_word_plots_; }
    // Whether the results table goes into the Word export window's report.
    bool& word_results_table() { return word_results_table_; }
    WindowSlot& word_export_window() { return word_export_window_; }

    void save_plots_to_word();
    void open_word_export_window();
    void close_word_export_window();
    void save_selected_plots_to_word();

private:
    DataAnalyzerApp& app_;
    ChartSelections selected_word_plots_;
    bool word_results_table_ = false;
    WindowSlot word_export_window_;
};

} // namespace da
