#pragma once

// An OpenDocument spreadsheet's content rewritten into what liborcus 0.17 reads right: cells' start tags made
// plain and repeated rows written out.

#include <QByteArray>

namespace da {

class ExactNumbers;
class PackageCopy;

// liborcus reads a repeated row (table:number-rows-repeated) once: a row that holds values is written out as often
// as it repeats, up to the rows of a sheet and the bound of the content's size.
QByteArray plain_content(const QByteArray& content, ExactNumbers& exact);

// The content of an OpenDocument spreadsheet checked whole and made plain for liborcus, in the copy.
void make_values_plain(PackageCopy& package, ExactNumbers& exact);

} // namespace da
