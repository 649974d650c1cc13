#pragma once

// Delimited text (.csv, .tsv, .txt) read through libcsv into the columns of one sheet.

#include "import/imported_sheet.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace da {

class Progress;

// Delimited text as one sheet named `name`, with any line ends (LF, CR LF, CR) and fields quoted with '"' (doubled
// inside, line breaks allowed). The text is UTF-8 when its bytes are (a byte-order mark is skipped), UTF-16 when it
// begins with that byte-order mark (either order), otherwise code page 1256, which the sheet's notice then says,
// with its Arabic yeh and kaf read as the Persian letters. Text that is UTF-8 in part (marked as such, or with a
// line of UTF-8 beyond ASCII) is damaged and refused with the first line that does not decode. The delimiter is a
// tab when the first line holds one, else ";" when the first line holds more semicolons than commas, else ","; a
// `delimiter` given is taken instead. Unless ";" is the delimiter (where "," is the decimal point), a number may
// have its thousands grouped by commas ("12,500,000", "-1,234.5"); the entry text of such a cell is the number
// without them.
std::vector<ImportedSheet> read_delimited_text(const QByteArray& bytes, const QString& name,
                                               Progress* progress = nullptr, ImportedItems form = ImportedItems::Texts,
                                               char delimiter = 0);

} // namespace da
