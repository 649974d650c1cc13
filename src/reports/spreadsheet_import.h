#pragma once

// Numbers from spreadsheet files: Office Open XML workbooks (.xlsx) and OpenDocument spreadsheets (.ods), read
// through liborcus, and delimited text (.csv, .tsv, .txt), read through libcsv. Each sheet is read into its columns; a
// column gives the texts that loading puts into the value entries.
//
// Bounds, so that a hostile file is refused before it costs much memory: a workbook whose parts would inflate to
// more than max_inflated_bytes, a delimited text file larger than max_text_file_bytes, and a file with more than
// max_cells non-empty cells are refused.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace da {

class Progress;

inline constexpr std::int64_t max_inflated_bytes = 1024LL * 1024 * 1024;
inline constexpr std::int64_t max_shared_strings_bytes = 256LL * 1024 * 1024;
inline constexpr std::int64_t max_text_file_bytes = 512LL * 1024 * 1024;
inline constexpr std::size_t max_cells = 12'000'000;

// The file is not a spreadsheet that can be read; what() describes why, in Persian (UTF-8).
class SpreadsheetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ImportedColumn
{
    QString letter;                  // A, B, … AA …
    QString header;                  // the first row's text when that row is text that does not read, else empty
    std::vector<QString> first_rows; // the texts of the first rows (after the header), blank for empty cells
    std::vector<QString> items;      // the cells that read as values, in row order, as entry texts
    std::vector<double> values;      // the same cells' values instead, when the file was read for its values
    // Every cell's text instead, when the file was read for its cells: from the row under the header (the first
    // row when there is none) to the column's last cell, blank for an empty cell, for one that is neither a
    // number nor a text (an error, a boolean, a date, a formula without a value) and for a number given in
    // cell_numbers.
    std::vector<QString> cells;
    // Alongside the cells, each number's value where it is known (a workbook's number cell, a plain number of a
    // text file) and NaN for every other cell, whose text is to be read; empty when none is known.
    std::vector<double> cell_numbers;
    std::size_t left_out = 0; // empty cells and texts that do not read, up to the column's last cell
    std::size_t blank = 0;    // of those, the empty cells (and cells of white space only)

    // How many cells read as values.
    std::size_t count() const { return items.size() + values.size(); }
};

// What a column gives of the cells that read as values: their entry texts (for the grid), or only their values
// (for a computation; much lighter for a large file); or the text of every cell, row by row (for a table of
// several columns whose rows belong together).
enum class ImportedItems { Texts, Values, Cells };

struct ImportedSheet
{
    QString name;
    QString notice; // how the file's text was read, for the user (the code page it was decoded from); often empty
    std::vector<ImportedColumn> columns; // A up to the last column that holds a cell
};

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

// Delimited text as one sheet named `name`, with any line ends (LF, CR LF, CR) and fields quoted with '"' (doubled
// inside, line breaks allowed). The text is UTF-8 when its bytes are (a byte-order mark is skipped), UTF-16 when it
// begins with that byte-order mark (either order), otherwise code page 1256, which the sheet's notice then says,
// with its Arabic yeh and kaf read as the Persian letters. Text that is UTF-8 in part (marked as such, or with a
// line of UTF-8 beyond ASCII) is damaged and refused with the first line that does not decode. Unless ";" is the
// delimiter (where "," is the decimal point), a number may have its thousands grouped by commas ("12,500,000",
// "-1,234.5"); the entry text of such a cell is the number without them. The delimiter is a tab when the first line
// holds one, else
// ";" when the first line holds more semicolons than commas, else ","; a `delimiter` given is taken instead.
std::vector<ImportedSheet> read_delimited_text(const QByteArray& bytes, const QString& name,
                                               Progress* progress = nullptr, ImportedItems form = ImportedItems::Texts,
                                               char delimiter = 0);

// The column's letters: 0 gives A, 25 Z, 26 AA.
QString column_letter(std::size_t column);

} // namespace da
