/*
 * Sends every paste path of the entry's line edit through paste_clipboard: the paste keys,
 * Shift+Insert, and the context menu's paste item. paste_clipboard splits the clipboard text and
 * either pastes it as usual or hands several pieces to the grid by signal. Undo and redo shortcuts
 * are declined when the line edit has nothing to undo or redo, so they reach the grid.
 */
#include "values/ui/entry_editor.h"

#include "values/paste_pieces.h"
#include "values/ui/entry_accessibility.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <new>

namespace da {

EntryEditor::EntryEditor(QWidget* parent) : QLineEdit(parent) {}

void EntryEditor::set_position(qsizetype position)
{
    position_ = position;
    // The accessible name is set again at each position change, so it follows the entry.
    setAccessibleName(entry_accessible_name(position));
}

void EntryEditor::paste_clipboard()
{
    // A read-only line edit takes no paste at all and emits nothing.
    if (isReadOnly()) return;
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    std::vector<QString> pieces;
    try {
        pieces = split_pasted_text(text);
    } catch (const std::bad_alloc&) {
        // Nothing has changed; an event handler is no place for the exception.
        Q_EMIT paste_failed();
        return;
    }
    // Zero or one piece: the ordinary paste inserts the whole clipboard text, not the split piece.
    if (pieces.size() <= 1) {
        paste();
        return;
    }
    Q_EMIT pieces_pasted(pieces);
}

bool EntryEditor::event(QEvent* event)
{
    // With no typing of its own to undo, the undo keys are left to the grid's history.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool redo_key =
            key->matches(QKeySequence::Redo) || (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier);
        // Ignoring the override while returning true marks the key as not wanted here, so it can
        // fire as a shortcut elsewhere.
        if ((key->matches(QKeySequence::Undo) && !isUndoAvailable()) || (redo_key && !isRedoAvailable())) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void EntryEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier)) {
        paste_clipboard();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EntryEditor::contextMenuEvent(QContextMenuEvent* event)
{
    QPointer<QMenu> menu = createStandardContextMenu();
    // The menu deletes itself once closed, and the QPointer does not keep it alive.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction* paste_item = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        // The menu's own paste connection is cut first, so its paste item runs only
        // paste_clipboard.
        disconnect(paste_item, &QAction::triggered, nullptr, nullptr);
        connect(paste_item, &QAction::triggered, this, &EntryEditor::paste_clipboard);
    }
    // popup() returns at once, and the menu lives on until it closes.
    menu->popup(event->globalPos());
}

} // namespace da
