#pragma once

// Where a data set comes from: a sheet of a spreadsheet or delimited-text file, read through the import with every
// cell's text, or a range pasted from a spreadsheet (rows of tab-separated cells).

#include "analysis/data_set.h"
#include "import/sheet_reader_process.h"
#include "import/spreadsheet_import.h"

#include <QString>

#include <vector>

namespace da {

class Progress;

// The file's sheets with every cell's text (read_spreadsheet_file with ImportedItems::Cells).
std::vector<ImportedSheet> read_data_set_sheets(const QString& path, Progress* progress = nullptr);
// The same with a workbook read in a child process (read_spreadsheet_file_apart), as the window reads files.
std::vector<ImportedSheet> read_data_set_sheets_apart(const QString& path, Progress* progress = nullptr,
                                                      const SheetReaderChild& child = {});

// The data set of one sheet; its columns' cells are moved out of it.
DataSet data_set_of_sheet(ImportedSheet& sheet, Progress* progress = nullptr);

// The data set of a pasted range: rows of tab-separated cells, as Excel, LibreOffice Calc and Google Sheets copy
// them (a cell holding a line break or a tab is quoted); rows with fewer cells leave the rest empty.
DataSet data_set_of_pasted_text(const QString& text, Progress* progress = nullptr);

// "هیچ عددی در برگه نیست." (there is no number in the sheet): a data set without a variable.
QString no_numbers_in_sheet_text();

} // namespace da
