/*
 * Builds a push-button style sheet from two colour texts, and heading fonts. The text colour comes
 * from the fill's lightness. heading_font copies the application font and puts the requested
 * family ahead of its families.
 */
#include "values/ui/widget_helpers.h"

#include "values/ui/app_theme.h"
#include "values/ui/colors.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPushButton>

namespace da {

void set_button_colors(QPushButton* button, const QString& fill, const QString& hover)
{
    const QColor fill_color = parse_color(fill);
    const QColor hover_color = parse_color(hover);
    // Fills with HSL lightness above 0.6 get black text, others white: a #808080 fill has
    // lightness 128/255 ≈ 0.50, so its text is white.
    const QString text_color = fill_color.lightnessF() > 0.6 ? QStringLiteral("black") : QStringLiteral("white");
    // The 2-pixel border always takes the current background colour, except under focus, where %4
    // recolours it. The button therefore keeps its size when it gains focus.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %3; border: 2px solid %1;"
                                         " border-radius: 6px; padding: 4px 14px; }"
                                         " QPushButton:hover { background-color: %2; border-color: %2; }"
                                         " QPushButton:pressed { background-color: %2; border-color: %2; }"
                                         " QPushButton:focus { border-color: %4; }")
                              .arg(fill_color.name(), hover_color.name(), text_color, focus_frame_color().name()));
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
