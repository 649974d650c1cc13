#pragma once

// The contents of the column choice window: the sheet and the column of a spreadsheet to import, the first rows
// of that column, and the import and cancel buttons. The window itself and the commands of its buttons belong to
// the caller.

#include "import/spreadsheet_import.h"

#include <vector>

class QComboBox;
class QListWidget;
class QPushButton;
class QWidget;

namespace da {

struct ColumnChoiceParts
{
    QComboBox* sheet = nullptr;
    QComboBox* column = nullptr;
    QListWidget* preview = nullptr;
    QPushButton* import = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* several = nullptr; // the whole file in the several-variables window
};

// Builds the contents into `window`, starting on the first column that holds numbers. `sheets` must outlive the
// window.
ColumnChoiceParts build_column_choice_contents(QWidget* window, const std::vector<ImportedSheet>& sheets);

// The text a column is listed with: its letter, then its header when it has one.
QString column_choice_label(const ImportedColumn& column);

} // namespace da
