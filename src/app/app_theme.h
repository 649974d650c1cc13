#pragma once

class QApplication;

namespace da {

// The look of the whole program: follows the system's light or dark mode, with a blue accent, an interface font
// that covers Persian, and Qt's own texts (dialog buttons) in Persian.
void apply_application_look(QApplication& app);

// Declares the process system-DPI-aware on Windows; does nothing elsewhere and ignores every failure.
void declare_dpi_awareness() noexcept;

} // namespace da
