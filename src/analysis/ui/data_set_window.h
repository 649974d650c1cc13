#pragma once

// The contents of the several-variables window, laid out right to left as a whole: where the data comes from (a
// file, the clipboard, the sheet), the variables to describe and the grouping column, the measures, the results
// table with its note, and the buttons of its outputs. The window itself and the commands of its buttons belong to
// the caller.

#include "analysis/data_set.h"
#include "analysis/results.h"

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class QWidget;

namespace da {

struct DataSetWindowParts
{
    QPushButton* open_file = nullptr;
    QPushButton* paste = nullptr;
    QLabel* sheet_label = nullptr;
    QComboBox* sheet = nullptr; // shown when the file has several sheets
    QLabel* source = nullptr;
    QPushButton* tick_all = nullptr;  // "همه": ticks every variable
    QPushButton* tick_none = nullptr; // "هیچ‌کدام": clears every tick
    QListWidget* variables = nullptr; // one checkable row per column with numbers; its data is the column
    QComboBox* group = nullptr;       // "no grouping" first, then every column; the data of a column is its position
    QComboBox* frequency_column = nullptr; // every column; the data of a column is its position
    QPushButton* frequencies = nullptr;    // shows the chosen column's frequency table
    std::vector<QCheckBox*> measures;
    QPushButton* compute = nullptr;
    QTableView* table = nullptr;
    QLabel* note = nullptr;
    QHBoxLayout* output_buttons = nullptr; // the row of the table's outputs, which further outputs join
    QPushButton* copy = nullptr;
    QPushButton* save = nullptr;
    QPushButton* report = nullptr;
    QPushButton* send = nullptr;
    QPushButton* charts = nullptr; // opens the chart window; enabled while there is a data set
};

// Builds the contents into `window`. Each measure's check box writes its option the moment it is ticked, so
// `options` must outlive the window.
DataSetWindowParts build_data_set_contents(QWidget* window, AnalysisOptions& options);

// Lists the data set's variables (none ticked, or the only one) and its columns as groups; the table is emptied.
void show_data_set_choices(const DataSetWindowParts& parts, const DataSet& data);

// The ticked variables' columns, in list order, and the grouping column when one is chosen.
std::vector<std::size_t> ticked_variables(const DataSetWindowParts& parts);
std::optional<std::size_t> chosen_group(const DataSetWindowParts& parts);
// The column chosen for a frequency table, if any.
std::optional<std::size_t> chosen_frequency_column(const DataSetWindowParts& parts);

// Shows the table and its note (the table is copied); an empty table empties the view.
void show_data_set_table(const DataSetWindowParts& parts, const ResultsTable& table, const QString& note);

} // namespace da
