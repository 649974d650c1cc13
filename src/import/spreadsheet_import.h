#pragma once

// Numbers from spreadsheet files: Office Open XML workbooks (.xlsx) and OpenDocument spreadsheets (.ods), read
// through liborcus, and delimited text (.csv, .tsv, .txt), read through libcsv. Each sheet is read into its columns; a
// column gives the texts that loading puts into the value entries. This is what the rest of the program calls; the
// jobs of the reading each have a file of their own in this folder.

#include "import/delimited_text.h"
#include "import/imported_sheet.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace da {

class Progress;

// True when the file is read as a spreadsheet: by content a zip archive or an OLE compound file (an encrypted
// workbook), otherwise by the name's extension (.xlsx, .ods, .csv, .tsv, .txt). Every other file is a data file.
// Only a regular file is opened to look at its content; for any other path the name decides, and the reading then
// refuses it. Opens the file: call it where reading may take its time (not on the GUI thread).
bool is_spreadsheet_file(const QString& path);

// Whether the name alone says spreadsheet (.xlsx, .ods, .csv, .tsv, .txt); no file is opened.
bool has_spreadsheet_extension(const QString& path);

// Every sheet of the file. Numeric cells give their value in round-trip text, formula cells their cached value,
// text cells (shared or inline strings) whose text reads as a value (after the Arabic separator conversion) that
// text. A formula without a cached value, an error value, a boolean and a number shown as a date or time are no
// values: they are left out and counted. FileError when the
// file cannot be read, SpreadsheetError when it is not a readable spreadsheet. With a token, it is checked every few
// thousand cells (Cancelled when it was cancelled).
std::vector<ImportedSheet> read_spreadsheet_file(const QString& path, Progress* progress = nullptr,
                                                 ImportedItems form = ImportedItems::Texts);

// The sheets of a workbook (.xlsx, .ods) held in memory, read as read_spreadsheet_file reads a workbook's file;
// SpreadsheetError when the bytes are no readable workbook.
std::vector<ImportedSheet> read_workbook(const QByteArray& bytes, Progress* progress = nullptr,
                                         ImportedItems form = ImportedItems::Texts);

} // namespace da
