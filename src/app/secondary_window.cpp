#include "app/secondary_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace da {

namespace {

// To assistive technology every secondary window is a dialog, named by its title. It stays a plain window that
// keeps the secondary-window rule (one slot, the input grab, Esc and the close button), which Qt's own dialog class
// would change.
QAccessibleInterface* secondary_window_accessibility(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String(SecondaryWindow::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

bool takes_tab_focus(const QWidget* widget, const QWidget* window)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(window);
}

} // namespace

void install_secondary_window_accessibility()
{
    QAccessible::installFactory(secondary_window_accessibility);
}

SecondaryWindow::SecondaryWindow(QWidget* main_window, const QString& title, QSize size)
    : QWidget(main_window, Qt::Window | Qt::Dialog)
{
    // A top-level window with the main window as parent is transient for it: the window manager keeps it
    // above the main window as one of its dialogs.
    setWindowTitle(title);
    resize(size);
}

void SecondaryWindow::destroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    InputGrab::instance().release(this);
    hide();
    deleteLater();
}

void SecondaryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_before_) return;
    shown_before_ = true;
    // A scrolling area whose contents take the keyboard is no stop of its own: its controls are, and it scrolls to
    // each as it gets the keyboard.
    for (QScrollArea* area : findChildren<QScrollArea*>()) {
        const QWidget* contents = area->widget();
        if (!contents) continue;
        const QList<QWidget*> inside = contents->findChildren<QWidget*>();
        if (std::any_of(inside.begin(), inside.end(), [&](const QWidget* w) { return takes_tab_focus(w, this); }))
            area->setFocusPolicy(Qt::NoFocus);
    }
    // The keyboard starts on the first control, in the order Tab goes.
    if (focusWidget()) return;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && takes_tab_focus(w, this)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            break;
        }
    }
}

void SecondaryWindow::closeEvent(QCloseEvent* event)
{
    // The close button runs the window's close operation, which decides what happens to the window.
    event->ignore();
    if (close_handler_) close_handler_();
}

void SecondaryWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys that the focused widget leaves alone come here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A plain window has no default-button handling of its own (only QDialog has).
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

bool window_exists(const WindowSlot& slot)
{
    return slot && !slot->is_destroyed();
}

InputGrab& InputGrab::instance()
{
    static InputGrab* grab = new InputGrab; // lives until the process ends; installed on the application
    return *grab;
}

InputGrab::InputGrab()
{
    if (qApp) qApp->installEventFilter(this);
}

QWidget* InputGrab::holder() const
{
    if (!holder_) return nullptr;
    if (auto* window = qobject_cast<SecondaryWindow*>(holder_.data()); window && window->is_destroyed()) return nullptr;
    return holder_;
}

void InputGrab::take(QWidget* window)
{
    holder_ = window;
}

void InputGrab::release(QWidget* window)
{
    if (holder_ == window) holder_ = nullptr;
}

namespace {

bool is_input_event(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
        return true;
    default:
        return false;
    }
}

// True when `widget` lies inside `ancestor`, following parents across windows, so that a combo box's pop-up
// counts as part of the window that holds the combo box.
bool lies_within(const QWidget* widget, const QWidget* ancestor)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == ancestor) return true;
    }
    return false;
}

} // namespace

bool InputGrab::eventFilter(QObject* watched, QEvent* event)
{
    if (!is_input_event(event->type())) return false;
    QWidget* holder_window = holder();
    if (!holder_window) return false;
    if (!watched->isWidgetType()) {
        // A key shortcut goes to its action, not to a widget: it belongs to the windows the action was added to.
        auto* action = qobject_cast<QAction*>(watched);
        if (!action || event->type() != QEvent::Shortcut) return false;
        const auto owners = action->associatedObjects();
        return std::none_of(owners.begin(), owners.end(),
                            [&](QObject* owner) { return owner->isWidgetType() && !eventFilter(owner, event); });
    }
    auto* target = static_cast<QWidget*>(watched);
    if (lies_within(target, holder_window)) return false;
    // Message boxes and dialogs opened over any window, and pop-ups, keep working; Qt's own modality covers them.
    const QWidget* window = target->window();
    if (window->isModal() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) return false;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && lies_within(target, modal)) return false;
    return true;
}

bool SecondaryWindows::focus_if_open(const WindowSlot& slot) const
{
    if (!window_exists(slot)) return false;
    slot->raise();
    slot->activateWindow();
    slot->setFocus(Qt::ActiveWindowFocusReason);
    return true;
}

SecondaryWindow* SecondaryWindows::create(WindowSlot& slot, const QString& title, QSize size,
                                          std::function<void()> close_operation)
{
    install_secondary_window_accessibility();
    auto* window = new SecondaryWindow(main_window_, title, size);
    slot = window;
    InputGrab::instance().take(window);
    window->set_close_handler(std::move(close_operation));
    return window;
}

void SecondaryWindows::close(WindowSlot& slot)
{
    if (slot) slot->destroy();
    slot = nullptr;
}

} // namespace da
