#pragma once

// Small widget helpers shared by the windows of every folder.

#include <QFont>
#include <QString>

class QPushButton;
class QWidget;

namespace da {

// Colours a button's fill and its fill under the mouse; texts stay readable on both.
void set_button_colors(QPushButton* button, const QString& fill, const QString& hover);

// A font for headings: the named family first, then the interface's families for what it lacks (Persian).
QFont heading_font(const QString& family, int pixel_size, bool bold);

} // namespace da
