#pragma once

class QApplication;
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

// Declares the process system-DPI-aware on Windows; does nothing elsewhere and ignores every failure.
void declare_dpi_awareness() noexcept;

} // namespace da
