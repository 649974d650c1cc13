#pragma once

// What loading a file gives the value entries, apart from the entries themselves: which column a spreadsheet import
// takes without asking, and the texts of the load's failures and notices. The load command of the window and the
// command line both follow these rules.

#include "import/spreadsheet_import.h"

#include <QString>

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <vector>

namespace da {

// "Error loading the data: {description}", the message of every load that gives nothing.
QString load_error_text(const QString& description);

// The description of a failed data-file load for the user: the reader's own description of a file it refused (a
// DataFileError, a FileRefused), otherwise that the file cannot be read.
QString data_file_failure_description(std::exception_ptr failure);

// What an import takes from a file's sheets before anyone chooses. A column is used when it holds a value, a
// left-out cell or a header.
struct ColumnPosition
{
    std::size_t sheet = 0;
    std::size_t column = 0;
};
struct ImportDecision
{
    QString refusal;                    // why the file gives nothing (a description); empty otherwise
    std::optional<ColumnPosition> only; // the single used column of a single sheet, which goes straight in
};

// Refuses a file without a used column ("the sheet is empty") and one whose columns hold no value ("there is no
// number in the sheet"). Otherwise `only` says where the column is in `sheets` when nothing needs choosing, and is
// empty when a column must be chosen.
ImportDecision decide_import(std::span<const ImportedSheet> sheets);

// The description for a chosen column that holds no value; for `column`, when every cell left out is a formula
// stored without its value, how many were left out.
QString no_numbers_in_column_text();
QString no_numbers_in_column_text(const ImportedColumn& column);

// The notice after an import: how many values came in and, when some cells were left out, how many of them were
// not numbers and how many blank (`blank` of the `left_out`).
QString imported_values_text(std::size_t count, std::size_t left_out, std::size_t blank = 0);

// What the file's reading has to say (the code page its text was decoded from), from the sheets of one file: the
// lines to show under the import's notice, empty when there are none.
QString reading_notice_text(std::span<const ImportedSheet> sheets);

// The notice of a computation that skipped entries: how many values were read and how many non-blank entries did
// not read.
QString unread_entries_text(std::size_t read, std::size_t unread);

} // namespace da
