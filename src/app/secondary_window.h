#pragma once

// The rule every secondary window follows: at most one of each kind, a top-level window of the main window
// that stays above it, modal through an input grab that is not stacked, and closed by one operation that
// destroys it and empties its slot.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace da {

class SecondaryWindow : public QWidget
{
    Q_OBJECT
public:
    SecondaryWindow(QWidget* main_window, const QString& title, QSize size);

    // Getters
    bool is_destroyed() const { return destroyed_; }

    // Setters
    // What the window manager's close button runs.
    void set_close_handler(std::function<void()> handler) { close_handler_ = std::move(handler); }

    // Hides the window and deletes it once control is back in the event loop, so that a command running
    // inside the window (one of its buttons) can finish safely.
    void destroy();

protected:
    // The first time: the keyboard goes to the first control.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Esc closes the window as its close button does; Enter presses its default button, as in any dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> close_handler_;
    bool destroyed_ = false;
    bool shown_before_ = false;
};

// Makes every secondary window a dialog, named by its title, to assistive technology; once is enough.
void install_secondary_window_accessibility();

// A slot of the main window that is empty or holds one secondary window.
using WindowSlot = QPointer<SecondaryWindow>;

// True when the slot holds a window that still exists.
bool window_exists(const WindowSlot& slot);

// Lets input of every kind (keys, mouse, wheel, touch, tablet, input method, drag and drop, shortcuts, gestures)
// reach only the window that holds the grab (and its pop-ups and modal dialogs).
// Taking the grab takes it from whichever window held it; when the holder is destroyed nobody holds it.
class InputGrab : public QObject
{
    Q_OBJECT
public:
    static InputGrab& instance();

    QWidget* holder() const;
    void take(QWidget* window);
    void release(QWidget* window);

    // Reimplemented: true for input that the grab holds back.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InputGrab();
    QPointer<QWidget> holder_;
};

class SecondaryWindows
{
public:
    explicit SecondaryWindows(QWidget* main_window) : main_window_(main_window) {}

    // What every opening command does first: when the slot's window exists, give it the keyboard focus and say so
    // (the command then opens nothing new).
    bool focus_if_open(const WindowSlot& slot) const;

    // Creates the window with its title and size, transient for the main window, with the input grab, and
    // stores it in the slot. The caller builds its contents, then calls show().
    SecondaryWindow* create(WindowSlot& slot, const QString& title, QSize size, std::function<void()> close_operation);

    // Destroys the slot's window, if any, and empties the slot.
    void close(WindowSlot& slot);

private:
    QWidget* main_window_;
};

} // namespace da
