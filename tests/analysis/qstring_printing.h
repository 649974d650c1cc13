#pragma once

// Lets GoogleTest print QStrings in failure messages (as UTF-8 and as code points, since Persian texts
// may hold invisible characters such as the zero-width non-joiner).

#include <QList>
#include <QString>

#include <iomanip>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << "\" (";
    for (const uint c : text.toUcs4())
        *os << " U+" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << static_cast<unsigned>(c);
    *os << std::dec << " )";
}
