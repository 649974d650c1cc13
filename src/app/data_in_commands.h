#pragma once

// The commands that bring data into the grid or change it as a whole: the count of entries, pasting from
// spreadsheets, copying and clearing every entry, undo and redo of such changes, and loading a data file or
// importing a spreadsheet column (chosen by the load command or dropped on the window).

#include "app/secondary_window.h"

#include "import/spreadsheet_import.h"
#include "reports/ui/column_choice.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace da {

class DataAnalyzerApp;

class DataInCommands
{
public:
    explicit DataInCommands(DataAnalyzerApp& app);

    // Getters
    WindowSlot& column_choice_window() { return column_choice_window_; }

    // The window-wide keys (undo, redo) and the grid's context menu (copy all, clear all), and the paste of
    // several pieces into the grid.
    void build_grid_commands();

    void add_entries();
    void paste_pieces(qsizetype position, const std::vector<QString>& pieces);
    void paste_long_text(qsizetype position, const QString& text);
    void copy_all_values();
    void clear_all_cells();
    void undo_grid_change();
    void redo_grid_change();

    void load_data();
    // Opens a file chosen by the load command or dropped on the window: a spreadsheet by content, else a data file.
    void open_data_file(const QString& path);
    void import_chosen_column();
    void close_column_choice_window();
    // The column window's file, opened in the several-variables window instead.
    void open_pending_file_as_data_set();
    // Values sent from elsewhere (the several-variables window) replace the grid, as one undoable step.
    void put_sent_values(std::vector<QString> texts);

private:
    void report_load_failure(const QString& description, const QString& detail);
    // What a read file gives the grid: a data file's items, a spreadsheet's column (straight in, or chosen in the
    // column window).
    void put_data_file_items(std::vector<QString> items);
    void import_sheets(std::vector<ImportedSheet> sheets);
    // `notice` is what the file's reading had to say, shown under the count.
    void put_imported_items(std::vector<QString> items, std::size_t left_out, std::size_t blank, const QString& notice);
    // Replaces the entry texts (and count) as one undoable step.
    void change_grid(std::vector<QString> texts);
    // The count error box when `count` entries are more than the grid may hold.
    bool refuse_count(std::size_t count);

    DataAnalyzerApp& app_;
    WindowSlot column_choice_window_;
    // The sheets of the spreadsheet whose column is being chosen.
    std::vector<ImportedSheet> pending_import_;
    QString pending_path_;
    ColumnChoiceParts column_choice_;
};

} // namespace da
