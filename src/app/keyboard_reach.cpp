#include "app/keyboard_reach.h"

#include "app/secondary_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

namespace da {

namespace {

bool is_enter(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

} // namespace

void KeyboardReach::install()
{
    static KeyboardReach* reach = nullptr; // lives until the process ends; installed on the application
    if (reach || !qApp) return;
    reach = new KeyboardReach;
    qApp->installEventFilter(reach);
}

bool KeyboardReach::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish) {
        // A wheel turned over a combo box would give it the keyboard before anyone could tell it from a scroll.
        if (auto* combo = qobject_cast<QComboBox*>(watched); combo && combo->focusPolicy() == Qt::WheelFocus)
            combo->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::Wheel) return false;
    if (!watched->isWidgetType() || InputGrab::instance().eventFilter(watched, event)) return false;

    if (type == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || !is_enter(*static_cast<QKeyEvent*>(event)))
            return false;
        button->click();
        return true;
    }

    auto* combo = qobject_cast<QComboBox*>(watched);
    if (!combo || combo->hasFocus()) return false;
    // What holds the combo box scrolls instead, as if the wheel were turned over it.
    QWidget* holder = combo->parentWidget();
    if (!holder || combo->isWindow()) return true;
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QWheelEvent passed(combo->mapToParent(wheel->position()), wheel->globalPosition(), wheel->pixelDelta(),
                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source());
    QCoreApplication::sendEvent(holder, &passed);
    return true;
}

MenuBarKeys::MenuBarKeys(QWidget& window, QMenuBar& bar) : QObject(&bar), bar_(bar)
{
    auto* key = new QAction(&window);
    key->setObjectName(QStringLiteral("menu_bar_key"));
    key->setShortcut(QKeySequence(Qt::Key_F10));
    key->setShortcutContext(Qt::WindowShortcut);
    window.addAction(key);
    QObject::connect(key, &QAction::triggered, this, &MenuBarKeys::enter);
    bar_.installEventFilter(this);
}

void MenuBarKeys::enter()
{
    QAction* first = nullptr;
    for (QAction* action : bar_.actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            first = action;
            break;
        }
    }
    if (!first) return;
    if (QWidget* focused = QApplication::focusWidget(); focused != &bar_) previous_focus_ = focused;
    by_keys_ = true;
    bar_.setFocus(Qt::MenuBarFocusReason);
    light(first);
}

void MenuBarKeys::light(QAction* item)
{
    // QMenuBar lights an item without opening its drop-down menu only as the pointer passes over it; the arrows then
    // go along the bar from there, the menus staying closed.
    const QPoint centre = bar_.actionGeometry(item).center();
    QMouseEvent move(QEvent::MouseMove, centre, bar_.mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar_, &move);
}

void MenuBarKeys::open_menu(QAction* item)
{
    QMenu* menu = item->menu();
    menu->installEventFilter(this);
    bar_.setActiveAction(item);
    for (QAction* action : menu->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            menu->setActiveAction(action);
            break;
        }
    }
}

void MenuBarKeys::leave(QAction* chosen)
{
    leaving_ = true;
    by_keys_ = false;
    // Esc to the bar itself ends its highlight as Qt ends it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar_, &escape);
    leaving_ = false;
    if (previous_focus_)
        previous_focus_->setFocus(Qt::MenuBarFocusReason);
    else
        bar_.clearFocus();
    previous_focus_ = nullptr;
    if (chosen) chosen->trigger();
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (leaving_) return false;
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        // An item of a menu opened from the keyboard runs as an item of the bar does: once the keyboard is back.
        if (!by_keys_ || event->type() != QEvent::KeyPress || !menu->isVisible()) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Back to the menu's item on the bar, lit.
            menu->hide();
            bar_.setFocus(Qt::MenuBarFocusReason);
            light(menu->menuAction());
            return true;
        }
        QAction* lit = menu->activeAction();
        if (!lit || lit->menu() || (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space))
            return false;
        menu->hide();
        leave(lit);
        return true;
    }
    if (watched != &bar_) return false;
    if (event->type() == QEvent::FocusOut) {
        // A drop-down menu opening takes the keyboard for a while; that is no leaving.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
        // The keyboard went elsewhere (a click): the lit item goes out with it.
        leaving_ = true;
        by_keys_ = false;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar_, &escape);
        leaving_ = false;
        previous_focus_ = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !bar_.hasFocus()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    QAction* lit = bar_.activeAction();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A menu opens with its first item lit; a command runs (the arrows leave it lit).
        if (lit && lit->menu()) {
            open_menu(lit);
            return true;
        }
        if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) leave(lit);
        return true;
    case Qt::Key_Escape:
    case Qt::Key_F10:
        leave(nullptr);
        return true;
    default:
        return false; // Left, Right and Tab move along the items
    }
}

} // namespace da
