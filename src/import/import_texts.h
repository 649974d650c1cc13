#pragma once

// The import's refusals and notices, each text once, in Persian. The callers give the bounds the texts name.

#include <QString>

#include <cstddef>
#include <cstdint>

namespace da {

// Throws SpreadsheetError with `text` as its description.
[[noreturn]] void refuse(const QString& text);

// "The spreadsheet file is damaged or incomplete": whatever a parser could not read, and a reader child without an
// answer.
QString spreadsheet_damaged_text();
// The file is not a workbook (no workbook part, or a workbook's name on bytes that are no zip archive).
QString not_a_spreadsheet_text();
// A zip part is encrypted.
QString password_protected_text();
// An OLE compound file: an encrypted workbook or the old .xls format.
QString protected_or_old_workbook_text();
// A cell holds more than `characters` characters.
QString long_cell_text(std::size_t characters);
// The file holds more than `cells` non-empty cells.
QString too_many_cells_text(std::size_t cells);
// The columns of a sheet read for its cells would hold more than `cells` cells, blank ones included.
QString table_too_large_text(std::size_t cells);
// A row of delimited text holds more than `cells` cells.
QString row_too_long_text(std::size_t cells);
// A workbook's parts would inflate to more than `megabytes`.
QString content_too_large_text(std::int64_t megabytes);
// A workbook's shared strings would inflate to more than `megabytes`.
QString strings_too_large_text(std::int64_t megabytes);
// The file is larger than `megabytes`.
QString file_too_large_text(std::int64_t megabytes);
// UTF-8 text (marked as such) that does not decode, from line `line` on.
QString unreadable_utf8_line_text(qsizetype line);
// The notice of delimited text decoded from code page 1256.
QString windows_1256_notice_text();
// A cell of a workbook lies past the sheet's last column (`columns` columns).
QString past_last_column_text(std::size_t columns);
// An OpenDocument file's repeated rows and columns would make more than `cells` cells with values.
QString repeated_cells_text(std::size_t cells);
// The reader child crashed or was killed.
QString reader_stopped_text();
// The reader child could not be started.
QString reader_not_started_text();

} // namespace da
