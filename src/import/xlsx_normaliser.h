#pragma once

// An Office Open XML workbook's parts rewritten into what liborcus 0.17 reads right: relationship targets made
// relative, numbers it would not read exactly given as stand-ins or texts, inline strings made shared strings.

#include <QByteArray>

#include <string_view>

namespace da {

class ExactNumbers;
class PackageCopy;
class SheetEdits;

// Every rewrite of the package's parts, in the copy.
void normalise_xlsx(PackageCopy& package, ExactNumbers& exact);

// The rewriters of one sheet's bytes: each finds its edits, and the shared string items it adds go into `items`,
// indexed from `next_index` on.

// Numeric cells whose stored text is no plain finite number (1e999, abc, of which liborcus would read a prefix)
// become text cells holding that text, which the number forms then read or leave out: a shared string, or for a
// formula its text result. A number liborcus would not read exactly is given as a stand-in.
void find_inexact_numbers(const QByteArray& sheet, ExactNumbers& exact, SheetEdits& edits, QByteArray& items,
                          qsizetype& next_index);

// liborcus 0.17 reads no inline string (<c t="inlineStr"><is>...</is></c>, as openpyxl and pandas write every
// text): such cells would come out empty. Each becomes a shared string (<c t="s"><v>index</v></c>) whose item is
// the inline string's own rich text, added to `items`. Only the unprefixed elements that these writers use are
// recognised.
void find_inline_strings(const QByteArray& sheet, SheetEdits& edits, QByteArray& items, qsizetype& next_index);

} // namespace da
