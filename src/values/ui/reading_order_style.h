#pragma once

// Texts in their reading order. Qt lays out a text in the direction of the widget that draws it, and this
// interface keeps every widget left to right; so a Persian text with a Latin word ("خروجی Word") would come out
// with the Persian word first on the left. This style lays out each text in the direction of its first strong
// character (the paragraph rule of the Unicode bidirectional algorithm) and keeps where the widget placed it.

#include <QProxyStyle>

namespace da {

// The direction of a text's first strong character; left to right when it has none.
Qt::LayoutDirection reading_direction(const QString& text);

class ReadingOrderStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // Takes ownership of `base`.
    explicit ReadingOrderStyle(QStyle* base);

    // Labels of buttons, check boxes, menu-bar items and table headings.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole text_role = QPalette::NoRole) const override;
    // Table cells and menu items, which lay out their text themselves.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // The menu bar's items stand closer together than Fusion puts them, so that all of them show in the main
    // window's 800 pixels.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace da
