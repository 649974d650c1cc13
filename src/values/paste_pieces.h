#pragma once

// Text pasted into the grid, as spreadsheets put a range on the clipboard: the pieces it holds, one per entry.

#include <QString>
#include <QStringView>

#include <vector>

namespace da {

// The pieces of a pasted text in reading order (row by row, cells left to right). Pieces are separated by line
// breaks, tabs, the white space of the number forms and semicolons, never by commas ("1,5" stays one piece);
// empty pieces are left out. Each piece passes through convert_arabic_separators.
std::vector<QString> split_pasted_text(QStringView text);

// A Persian-locale spreadsheet writes 1٬234٫5: when the piece reads as a number once the Arabic decimal
// separator (U+066B) becomes "." and the Arabic thousands separator (U+066C) is dropped, that converted text;
// any other piece unchanged.
QString convert_arabic_separators(const QString& piece);

} // namespace da
