#pragma once

// Reading colour texts: the one parser behind button colours, chart colours and the customisation window.

#include <QColor>
#include <QString>

#include <stdexcept>

namespace da {

// A text that should name a colour but does not.
class ColorError : public std::runtime_error
{
public:
    explicit ColorError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Reads a colour text: whatever QColor accepts as a name (SVG names, #RGB, #RRGGBB, ...) and the two Tk
// names "dark green" and "dark gray" used by buttons. Throws ColorError otherwise.
QColor parse_color(const QString& text);
bool is_color(const QString& text);

} // namespace da
