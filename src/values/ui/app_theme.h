#pragma once

class QApplication;
class QColor;
class QPalette;
class QString;
class QStyle;

namespace da {

// The look of the whole program: follows the system's light or dark mode, with a blue accent, an interface font
// that covers Persian, and Qt's own texts (dialog buttons) in Persian.
void apply_application_look(QApplication& app);

// The widget style of that look: Fusion, with every text laid out in its own reading order.
QStyle* make_application_style();
// The style sheet of that look (the blue buttons).
const QString& button_style_sheet();
// The frame of the button that has the keyboard: 2 pixels in a colour apart from the buttons and the window.
QColor focus_frame_color();
// `palette` for a view whose contents are out of date: its texts and its selection take the disabled colours while
// the view stays enabled, so that the keyboard still goes through it.
QPalette faded_palette(const QPalette& palette);

// Declares the process system-DPI-aware on Windows; does nothing elsewhere and ignores every failure.
void declare_dpi_awareness() noexcept;

} // namespace da
