#include "values/ui/colors.h"

using namespace Qt::StringLiterals;

namespace da {

QColor parse_color(const QString& text)
{
    // Tk's spaced names as Tk defines them; QColor alone would also read any spaced spelling.
    if (text == u"dark green") return QColor(0x00, 0x64, 0x00);
    if (text == u"dark gray") return QColor(0xa9, 0xa9, 0xa9);
    QColor color = QColor::fromString(text);
    if (!color.isValid()) throw ColorError(u"\"%1\" is not a colour"_s.arg(text));
    return color;
}

bool is_color(const QString& text)
{
    return (text == u"dark green" || text == u"dark gray") || QColor::fromString(text).isValid();
}

} // namespace da
