#pragma once

// The Arabic letters that stand for Persian ones in text from code page 1256, which has no Persian yeh: Excel on
// Persian Windows saves "ی" as the Arabic yeh, and a kaf typed on an Arabic keyboard is the Arabic kaf.

#include <QString>

namespace da {

// The text with the Arabic yeh (U+064A) and kaf (U+0643) written as the Persian ones (U+06CC, U+06A9).
QString with_persian_letters(QString text);

} // namespace da
