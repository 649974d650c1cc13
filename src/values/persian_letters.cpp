/*
 * Rewrites the Arabic yeh and kaf as their Persian forms throughout a text.
 */
#include "values/persian_letters.h"

namespace da {

QString with_persian_letters(QString text)
{
    return text.replace(QChar(0x064A), QChar(0x06CC)).replace(QChar(0x0643), QChar(0x06A9));
}

} // namespace da
