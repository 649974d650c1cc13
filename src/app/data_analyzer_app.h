#pragma once

// The application object and main window. It owns the windows' state through one command object per area (data in,
// files, statistics, charts, reports) and wires each menu item and button to the command that does the work; its
// named operations forward to those objects.

#include "app/secondary_window.h"

#include "analysis/results.h"
#include "charts/plot_settings.h"
#include "charts/ui/chart_windows.h"
#include "charts/ui/renderers.h"
#include "import/sheet_reader_process.h"
#include "values/value_list.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QFrame;
class QMenu;
class QPushButton;
class QScrollBar;
class QTreeWidget;

namespace da {

class ChartCommands;
class Console;
class DataInCommands;
class DataSetCommands;
class EntryGridView;
class EntryModel;
class FileCommands;
class GridHistory;
class Prompts;
class ReportCommands;
class StatisticsCommands;
class TempFiles;

class DataAnalyzerApp : public QMainWindow
{
    Q_OBJECT
public:
    // The largest grid the program builds. A million entries take well under 100 MB; ten million stay
    // within a few hundred and still scroll smoothly. Beyond that the count dialog refuses.
    static constexpr qint64 max_entry_count = 10'000'000;

    DataAnalyzerApp(Prompts& prompts, Console& console, QWidget* parent = nullptr);
    ~DataAnalyzerApp() override;

    // Getters
    EntryModel& entries() const { return *entries_; }
    EntryGridView* frame() const { return frame_; }
    QTreeWidget* result_tree() const { return result_tree_; }
    QScrollBar* result_scroll_bar() const { return result_scroll_; }
    QPushButton* calculate_button() const { return calculate_button_; }
    QPushButton* plot_button() const { return plot_button_; }
    // Every command item of the menu: the eight of the menu bar and those of the project menu.
    const QList<QAction*>& menu_actions() const { return menu_actions_; }
    // The drop-down menu "پروژه", first on the menu bar: the commands beyond the bar's eight.
    QMenu* project_menu() const { return project_menu_; }
    TempFiles& temp_files() const { return *temp_files_; }
    Prompts& prompts() const { return prompts_; }
    Console& console() const { return console_; }
    SecondaryWindows& windows() { return windows_; }
    // How the workbook reader child is started for this window's imports.
    SheetReaderChild& sheet_reader_child() { return sheet_reader_child_; }

    // The six window slots, each held by the commands of its window.
    WindowSlot& plot_window();
    WindowSlot& word_export_window();
    WindowSlot& plot_selection_window();
    WindowSlot& analysis_window();
    WindowSlot& customization_window();
    WindowSlot& column_choice_window();

    // Temporary image files.
    QString create_temp_file(const QString& suffix = QStringLiteral(".png"));
    void cleanup_temp_files();

    // Value entry grid.
    void create_entries(qint64 count);
    void add_entries();
    ValueList get_data() const;
    // Grid-wide changes, each one undoable step: pasted pieces from an entry onward, clearing every entry, and
    // the undo and redo of such steps. Copying puts the non-blank texts on the clipboard, one per line.
    GridHistory& grid_history() const { return *history_; }
    void paste_pieces(qsizetype position, const std::vector<QString>& pieces);
    void copy_all_values();
    void clear_all_cells();
    void undo_grid_change();
    void redo_grid_change();
    // The line under the results table that says how many entries the last computation could not read.
    QLabel* read_status() const { return read_status_; }
    // Every grid-wide change of the entries calls this once it is made.
    void grid_changed();
    // An open entry's text goes into the grid, as when the entry is left, before long work reads the entries.
    void close_entry_editor();

    // Statistics and the analysis selection window. The last computed results are kept as numbers; the results
    // table and every output are drawn from them.
    AnalysisOptions& analysis_options();
    const std::vector<Result>& results() const;
    void calculate();
    void open_analysis_selection_window();
    void confirm_and_calculate();
    void close_analysis_window();

    // Chart style settings, the chart catalogue and the chart windows.
    QStringList& color_options();
    PlotSettings& plot_settings();
    ChartCatalogue& available_plots();
    ChartSelections& selected_plots();
    std::vector<PlotCanvas>& plot_canvases();
    void open_plot_customization_window();
    void close_customization_window();
    void apply_plot_customizations();
    void open_plot_selection_window();
    void close_plot_selection_window();
    void show_selected_plots();
    void close_plot_window();

    // Word reports.
    ChartSelections& selected_word_plots();
    bool& word_results_table(); // the results table goes into the Word export window's report
    void save_plots_to_word();
    void open_word_export_window();
    void close_word_export_window();
    void save_selected_plots_to_word();

    // Files: the results CSV and the data file.
    void save_results_to_csv();
    // The results table on the clipboard, as an HTML table and as tab-separated text.
    void copy_results_table();
    void save_data();
    void load_data();
    // Opens a file chosen by the load command or dropped on the window: a spreadsheet by content, else a data file.
    void open_data_file(const QString& path);
    void import_chosen_column();
    void close_column_choice_window();
    // The several-variables window: a data set's descriptives by group. Sent values replace the grid.
    WindowSlot& data_set_window();
    DataSetCommands& data_set_commands() { return *data_sets_; }
    void open_data_set_window();
    void close_data_set_window();
    void open_data_set_file(const QString& path);
    void put_sent_values(std::vector<QString> texts);

    // Orderly shutdown, bound to the main window's close button.
    void on_closing();

    // Runs a command inside the boundary that reports what it leaves unhandled on the console, and shows the memory
    // error box when it ran out of memory.
    void run(const std::function<void()>& command);
    // The window over which a message of the running command appears: the window holding the input grab, or
    // the main window.
    QWidget* message_parent();
    // An operation as a callable for a button, a menu item or a close handler, inside that boundary; nothing once
    // the window is gone.
    template <typename Commands> std::function<void()> command(Commands& commands, void (Commands::*operation)())
    {
        QPointer<DataAnalyzerApp> self(this);
        Commands* target = &commands;
        return [self, target, operation] {
            if (self) self->run([&] { (target->*operation)(); });
        };
    }
    std::function<void()> command(void (DataAnalyzerApp::*operation)()) { return command(*this, operation); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_menu();
    void build_results_area(QWidget* central);
    void build_button_bar(QWidget* central);
    // A command item of the menu bar, or of `menu` when given; named after the command it runs.
    QAction* add_menu_command(const QString& label, void (DataAnalyzerApp::*operation)(), const QString& name,
                              QMenu* menu = nullptr);
    void connect_command(QPushButton* button, void (DataAnalyzerApp::*operation)());
    void destroy_open_windows();

    Prompts& prompts_;
    Console& console_;
    SecondaryWindows windows_{this};
    SheetReaderChild sheet_reader_child_;
    std::unique_ptr<TempFiles> temp_files_;
    EntryModel* entries_ = nullptr;
    EntryGridView* frame_ = nullptr;
    QFrame* result_frame_ = nullptr;
    QTreeWidget* result_tree_ = nullptr;
    QScrollBar* result_scroll_ = nullptr;
    QFrame* button_frame_ = nullptr;
    QPushButton* calculate_button_ = nullptr;
    QPushButton* plot_button_ = nullptr;
    QList<QAction*> menu_actions_;
    QMenu* project_menu_ = nullptr;
    GridHistory* history_ = nullptr;
    QLabel* read_status_ = nullptr;

    std::unique_ptr<DataInCommands> data_in_;
    std::unique_ptr<FileCommands> files_;
    std::unique_ptr<StatisticsCommands> statistics_;
    std::unique_ptr<ChartCommands> charts_;
    std::unique_ptr<ReportCommands> reports_;
    std::unique_ptr<DataSetCommands> data_sets_;
};

} // namespace da
