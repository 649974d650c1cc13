#include "values/ui/reading_order_style.h"

#include <QPainter>
#include <QStyleOption>

namespace da {

Qt::LayoutDirection reading_direction(const QString& text)
{
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

ReadingOrderStyle::ReadingOrderStyle(QStyle* base) : QProxyStyle(base) {}

void ReadingOrderStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                     bool enabled, const QString& text, QPalette::ColorRole text_role) const
{
    // A widget that already chose the direction (a label does) keeps its choice.
    if (!text.isEmpty() && !(flags & (Qt::TextForceLeftToRight | Qt::TextForceRightToLeft))) {
        // The alignment stays where the widget meant it in its own direction; only the text's order follows the text.
        const int horizontal =
            QStyle::visualAlignment(painter->layoutDirection(), Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
        flags = (flags & ~int(Qt::AlignHorizontal_Mask)) | horizontal;
        flags |= reading_direction(text) == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    }
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, text_role);
}

void ReadingOrderStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (element == CE_ItemViewItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        // A cell of text alone: the cell's layout has nothing else whose place the direction would move.
        constexpr auto others = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
        if (item && !item->text.isEmpty() && !(item->features & others)) {
            QStyleOptionViewItem cell(*item);
            cell.displayAlignment = QStyle::visualAlignment(item->direction, item->displayAlignment);
            cell.direction = reading_direction(item->text);
            QProxyStyle::drawControl(element, &cell, painter, widget);
            return;
        }
    }
    // Menu items draw their text with the painter's direction; the item's parts stay where the option puts them.
    QString text;
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && element == CE_MenuItem)
        text = item->text;
    if (!text.isEmpty() && reading_direction(text) != painter->layoutDirection()) {
        painter->save();
        painter->setLayoutDirection(reading_direction(text));
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

int ReadingOrderStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_MenuBarItemSpacing) return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace da
