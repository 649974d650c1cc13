#pragma once

// The file commands of the main window: the results as a CSV file or a workbook, the results table on the
// clipboard, and the data file.

namespace da {

class DataAnalyzerApp;

class FileCommands
{
public:
    explicit FileCommands(DataAnalyzerApp& app);

    void save_results_to_csv();
    // The results table on the clipboard, as an HTML table and as tab-separated text.
    void copy_results_table();
    void save_data();

private:
    DataAnalyzerApp& app_;
};

} // namespace da
