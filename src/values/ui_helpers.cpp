/*
 * Styles push buttons from colour texts and builds heading fonts. Each colour text goes through
 * color_of, which catches two names with a space and hands the rest to QColor::fromString. The
 * button's text turns black or white by the fill's lightness. Heading fonts keep the application
 * font's families behind the requested one.
 */
#include "values/ui_helpers.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPushButton>

namespace da {

namespace {

// The colour texts of this program are CSS names or #RRGGBB, plus two names with a space.
QColor color_of(const QString& text)
{
    // The two spaced names are matched before the general parse, so they always get the fixed
    // values given here.
    if (text == QLatin1String("dark green"))
        return QColor(0x00, 0x64, 0x00);
    if (text == QLatin1String("dark gray"))
        return QColor(0xA9, 0xA9, 0xA9);
    return QColor::fromString(text);
}

} // namespace

void set_button_colors(QPushButton* button, const QString& fill, const QString& hover)
{
    const QColor fill_color = color_of(fill);
    const QColor hover_color = color_of(hover);
    const QString text_color = fill_color.lightnessF() > 0.6 ? QStringLiteral("black") : QStringLiteral("white");
    // No border is set, so hover and pressed change only the background. %3 is the black or white
    // text colour chosen above.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %3; border: none;"
                                         " border-radius: 6px; padding: 6px 16px; }"
                                         " QPushButton:hover { background-color: %2; }"
                                         " QPushButton:pressed { background-color: %2; }")
                              .arg(fill_color.name(), hover_color.name(), text_color));
}

QFont heading_font(const QString& family, int pixel_size, bool bold)
{
    QFont font = QApplication::font();
    QStringList families = font.families();
    families.prepend(family);
    font.setFamilies(families);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

} // namespace da
