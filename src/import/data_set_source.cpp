#include "import/data_set_source.h"

#include "import/sheet_reader_process.h"
#include "values/progress.h"

namespace da {

std::vector<ImportedSheet> read_data_set_sheets(const QString& path, Progress* progress)
{
    return read_spreadsheet_file(path, progress, ImportedItems::Cells);
}

std::vector<ImportedSheet> read_data_set_sheets_apart(const QString& path, Progress* progress,
                                                      const SheetReaderChild& child)
{
    return read_spreadsheet_file_apart(path, progress, ImportedItems::Cells, child);
}

DataSet data_set_of_sheet(ImportedSheet& sheet, Progress* progress)
{
    std::vector<SourceColumn> columns;
    columns.reserve(sheet.columns.size());
    for (ImportedColumn& imported : sheet.columns) {
        SourceColumn& column = columns.emplace_back();
        column.letter = imported.letter;
        column.header = imported.header;
        column.cells_start_at_first_row = imported.header.isEmpty();
        column.cells = std::move(imported.cells);
        column.cell_numbers = std::move(imported.cell_numbers);
    }
    return make_data_set(std::move(columns), progress);
}

DataSet data_set_of_pasted_text(const QString& text, Progress* progress)
{
    // Spreadsheets put a range on the clipboard as tab-separated text, quoting a cell that holds a line break; the
    // delimited-text reader takes it as it takes such a file.
    std::vector<ImportedSheet> sheets =
        read_delimited_text(text.toUtf8(), QString(), progress, ImportedItems::Cells, '\t');
    return data_set_of_sheet(sheets.front(), progress);
}

QString no_numbers_in_sheet_text()
{
    return QStringLiteral("هیچ عددی در برگه نیست.");
}

} // namespace da
