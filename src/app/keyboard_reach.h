#pragma once

// The keyboard reaches everything, and the wheel changes only what the user chose to change:
// - Enter (Return or the keypad's) on a focused push button presses it, as Space does, in every window;
// - the wheel over a combo box that does not have the keyboard scrolls what holds it and leaves its choice alone;
// - F10 takes the keyboard to a main window's menu bar (see `MenuBarKeys`).
// Input that the secondary windows' grab holds back is left to the grab.

#include <QObject>
#include <QPointer>

class QAction;
class QMenuBar;
class QWidget;

namespace da {

// Installed once on the application, for every window.
class KeyboardReach : public QObject
{
    Q_OBJECT
public:
    static void install();

    // Reimplemented
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardReach() = default;
};

// F10 lights the first item of the menu bar and gives it the keyboard; Left and Right move along the items, Enter
// or Space runs the lit one and Esc (or F10 again) goes back to where the keyboard was. On a drop-down menu's item,
// Enter, Space and the Up and Down arrows open the menu with its first item lit; the arrows move in it, Enter runs
// the lit item and Esc closes it, back to its item on the bar.
class MenuBarKeys : public QObject
{
    Q_OBJECT
public:
    // Adds the F10 action to `window`, whose menu bar is `bar`.
    MenuBarKeys(QWidget& window, QMenuBar& bar);

    void enter();

    // Reimplemented
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the keyboard back and runs `chosen`, if any, afterwards.
    void leave(QAction* chosen);
    void open_menu(QAction* item);
    void light(QAction* item);

    QMenuBar& bar_;
    QPointer<QWidget> previous_focus_;
    bool leaving_ = false;
    bool by_keys_ = false; // the bar has the keyboard since F10
};

} // namespace da
