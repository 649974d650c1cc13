/*
 * Gives the painted value grid its own accessibility tree through a factory installed with Qt,
 * which returns a table interface for EntryGridView and an editable-text interface for
 * EntryEditor. The table creates one cell interface per entry position when asked, registers it
 * with QAccessible, and caches its id by position until a model change other than a data change
 * drops them all. Cells hold only a guarded view pointer and a position, and read their name, text
 * and box from the model and the delegate on each query. The open line edit is the only child of
 * the cell whose position it carries, and it names that cell as its parent.
 */
#include "values/ui/entry_accessibility.h"

#include "values/number_forms.h"
#include "values/ui/entry_editor.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace da {

QString entry_grid_accessible_name()
{
    return QStringLiteral("مقادیر");
}

// Positions count from zero and names from one, so position 0 is named with 1 and position 4 with
// 5.
QString entry_accessible_name(qsizetype position)
{
    return QStringLiteral("مقدار %1").arg(position + 1);
}

QString entry_accessible_description(const QModelIndex& index)
{
    // The blank check comes first, so a blank entry that also carries the unread border is
    // described only as blank.
    if (trim_white_space(index.data(Qt::DisplayRole).toString()).isEmpty()) return QStringLiteral("خالی");
    // The unread mark is recognised only when both the border colour text and the width match
    // unread_entry_border. Any other border, or none, gives an empty description.
    const QVariant color = index.data(EntryModel::BorderColorRole);
    if (color.isValid() && color.toString() == unread_entry_border.color &&
        index.data(EntryModel::BorderWidthRole).toInt() == unread_entry_border.width)
        return QStringLiteral("خوانده نشد");
    return {};
}

namespace {

// The line edit open on `position`, if the grid has one there.
EntryEditor* editor_of(const EntryGridView* view, qsizetype position)
{
    // Only the delegate's current editor counts, and only while it is visible. qobject_cast gives
    // null if that editor is not an EntryEditor, and an editor open on another position also gives
    // null.
    auto* editor = view ? qobject_cast<EntryEditor*>(view->active_editor()) : nullptr;
    return editor && editor->position() == position ? editor : nullptr;
}

// An entry of the grid: a table cell named after its entry, its text as value, the open line edit as its child.
class EntryCellAccessible : public QAccessibleInterface,
                            public QAccessibleTableCellInterface,
                            public QAccessibleTextInterface
{
public:
    // A cell whose view is gone, or whose position is at or past the count, reports itself invalid
    // and answers with empty values.
    EntryCellAccessible(EntryGridView* view, qsizetype position) : view_(view), position_(position) {}

    qsizetype position() const { return position_; }
    QModelIndex index() const { return view_ ? view_->entry_model()->index_of(position_) : QModelIndex(); }
    QString entry_text() const { return view_ ? view_->entry_model()->text(position_) : QString(); }

    // Reimplemented
    bool isValid() const override { return view_ && position_ < view_->entry_model()->count(); }
    // No QObject stands behind a cell. It is reached through the grid's cache of ids, not by
    // object.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The only possible child is the open line edit, so a point either hits its rectangle or
        // gives null. The cell never returns itself here.
        QAccessibleInterface* editor = child(0);
        return editor && editor->rect().contains(x, y) ? editor : nullptr;
    }
    // The parent is the grid's own interface, which EntryGridAccessible::indexOfChild compares
    // against this.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int index) const override
    {
        EntryEditor* editor = index == 0 ? editor_of(view_, position_) : nullptr;
        return editor ? QAccessible::queryAccessibleInterface(editor) : nullptr;
    }
    // This is 1 only while the line edit is open on this very position, otherwise 0.
    int childCount() const override { return editor_of(view_, position_) ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        EntryEditor* editor = editor_of(view_, position_);
        return editor && child && child->object() == editor ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        switch (t) {
        case QAccessible::Name:
            return entry_accessible_name(position_);
        case QAccessible::Value:
            return entry_text();
        case QAccessible::Description:
            return entry_accessible_description(index());
        default:
            return {};
        }
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        // A value set here goes straight to the model with EditRole, not through any open line
        // edit.
        if (t == QAccessible::Value && isValid()) view_->entry_model()->setData(index(), text, Qt::EditRole);
    }
    QRect rect() const override
    {
        if (!isValid()) return {};
        // The rectangle is the box only, without the label above it: the delegate's box_rect
        // inside the item's visual rect, mapped from viewport to screen coordinates.
        const QRect box = view_->entry_delegate()->box_rect(view_->visualRect(index()));
        return {view_->viewport()->mapToGlobal(box.topLeft()), box.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.focusable = true;
        st.editable = true;
        // The cell is focused only while the grid itself holds the keyboard. When the line edit
        // has it, the editor's interface reports focus instead.
        st.focused = view_->hasFocus() && view_->currentIndex() == index();
        const QRect box = view_->entry_delegate()->box_rect(view_->visualRect(index()));
        // A box that overlaps the viewport even partly counts as on screen.
        st.offscreen = !view_->viewport()->rect().intersects(box);
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // Reimplemented: the cell in the grid's five columns
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Positions run row by row. If entries_per_row is 5, position 12 sits at row 12 / 5 = 2,
    // column 12 % 5 = 2.
    int columnIndex() const override { return int(position_ % entries_per_row); }
    int rowIndex() const override { return int(position_ / entries_per_row); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Reimplemented: the entry's text, read only (typing goes to the line edit)
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // The end is exclusive, so (1, 4) gives the three characters from offset 1.
    QString text(int start, int end) const override { return entry_text().mid(start, end - start); }
    int characterCount() const override { return int(entry_text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    QPointer<EntryGridView> view_;
    qsizetype position_;
};

// The grid: a table of five columns whose children are its entries, made as they are asked for.
class EntryGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit EntryGridAccessible(EntryGridView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The cell interfaces this table registered are deleted with it, so none outlives the grid's
    // interface.
    ~EntryGridAccessible() override { drop_cells(); }

    EntryGridView* view() const { return static_cast<EntryGridView*>(widget()); }
    // A grid whose widget is gone has no entries, so every position is out of range.
    qsizetype count() const { return isValid() ? view()->entry_model()->count() : 0; }

    QAccessibleInterface* cell(qsizetype position) const
    {
        // An out-of-range position gives null without creating or caching anything.
        if (position < 0 || position >= count()) return nullptr;
        // value() returns a zero id for a position that is not yet cached, which falls through to
        // creating the cell.
        if (const QAccessible::Id id = cells_.value(position)) return QAccessible::accessibleInterface(id);
        auto* cell = new EntryCellAccessible(view(), position);
        // QAccessible owns the registered interface from here on. The cache keeps only its id,
        // which drop_cells later deletes through.
        cells_.insert(position, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    // Reimplemented
    int childCount() const override { return int(count()); }
    QAccessibleInterface* child(int index) const override { return cell(index); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only a valid cell of this table counts, and its position is its child index, matching
        // child(), which takes the position as index.
        const auto* cell = dynamic_cast<const EntryCellAccessible*>(child);
        return cell && cell->isValid() && cell->parent() == this ? int(cell->position()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!isValid()) return nullptr;
        // The whole cell, label included, answers to a point here; only the box answers mouse
        // clicks.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cell(view()->entry_model()->position_of(index)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (!isValid()) return nullptr;
        // An open line edit holding the keyboard is the focus child ahead of the current cell.
        if (QLineEdit* editor = view()->active_editor(); editor && editor->hasFocus())
            return QAccessible::queryAccessibleInterface(editor);
        if (!view()->hasFocus() || !view()->currentIndex().isValid()) return nullptr;
        return cell(view()->entry_model()->position_of(view()->currentIndex()));
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Reimplemented: nothing is ever selected, and there are no headings
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        // Only the column is checked here. A row past the end falls to cell()'s range check: with
        // 5 per row, row 3 column 1 is position 16, which is null when there are 16 entries or
        // fewer.
        if (column < 0 || column >= entries_per_row) return nullptr;
        return cell(qsizetype(row) * entries_per_row + column);
    }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    // A grid with fewer entries than a row has that many columns: 3 entries give 3, and 12 give 5
    // when entries_per_row is 5.
    int columnCount() const override { return count() > 0 ? int(std::min<qsizetype>(count(), entries_per_row)) : 0; }
    // This rounds up: 12 entries with 5 per row give (12 + 4) / 5 = 3 rows, and 0 entries give 0.
    int rowCount() const override { return int((count() + entries_per_row - 1) / entries_per_row); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        // A cell reads its entry afresh each time; only a change of the count makes cells go.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) drop_cells();
    }

private:
    // Each registered cell is deleted through its id and the cache is emptied. Later requests
    // create fresh cells at the new positions.
    void drop_cells()
    {
        for (const QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    // Mutable because the const cell() fills the cache as cells are asked for.
    mutable QHash<qsizetype, QAccessible::Id> cells_;
};

// The line edit of the entry being edited: named after its entry, the child of that entry's cell, its text
// readable and editable as in any line edit.
class EntryEditorAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface
{
public:
    explicit EntryEditorAccessible(EntryEditor* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    EntryEditor* editor() const { return static_cast<EntryEditor*>(widget()); }
    // The grid the line edit stands in (in its viewport).
    EntryGridView* view() const
    {
        // The editor sits in the view's viewport, whose parent is the view. Any other placement
        // gives null, and parent() falls back to the widget's own parent.
        QWidget* viewport = editor()->parentWidget();
        return viewport ? qobject_cast<EntryGridView*>(viewport->parentWidget()) : nullptr;
    }

    // Reimplemented
    QAccessibleInterface* parent() const override
    {
        // The grid's cell at the editor's position is the parent. Without a grid interface or such
        // a cell, the default widget parent is used.
        if (EntryGridView* view = this->view()) {
            if (auto* grid = dynamic_cast<EntryGridAccessible*>(QAccessible::queryAccessibleInterface(view)))
                if (QAccessibleInterface* cell = grid->cell(editor()->position())) return cell;
        }
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return entry_accessible_name(editor()->position());
        case QAccessible::Value:
            return editor()->text();
        case QAccessible::Description: {
            const EntryGridView* view = this->view();
            // Outside the model's range, or with no grid, there is no description. Otherwise it is
            // the same as the cell's.
            if (!view || editor()->position() < 0 || editor()->position() >= view->entry_model()->count()) return {};
            return entry_accessible_description(view->entry_model()->index_of(editor()->position()));
        }
        default:
            return QAccessibleWidget::text(t);
        }
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        // A whole new value replaces all the text through replaceText, so it reaches the entry as
        // an edit.
        replaceText(0, characterCount(), text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        // Editability follows the line edit's read-only flag, and the two flags are always
        // opposite.
        st.editable = !editor()->isReadOnly();
        st.readOnly = editor()->isReadOnly();
        st.selectableText = true;
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Reimplemented: the text interface over the line edit
    void selection(int selection_index, int* start, int* end) const override
    {
        *start = *end = 0;
        // The line edit has at most one selection, so only index 0 can report a range.
        if (selection_index != 0 || !editor()->hasSelectedText()) return;
        *start = editor()->selectionStart();
        *end = *start + editor()->selectionLength();
    }
    int selectionCount() const override { return editor()->hasSelectedText() ? 1 : 0; }
    // A line edit holds a single selection, so adding one replaces whatever was selected.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int selection_index) override
    {
        if (selection_index == 0) editor()->deselect();
    }
    void setSelection(int selection_index, int start, int end) override
    {
        // setSelection takes a start and a length, so (2, 5) selects the three characters from
        // offset 2.
        if (selection_index == 0) editor()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return editor()->cursorPosition(); }
    void setCursorPosition(int position) override { editor()->setCursorPosition(position); }
    QString text(int start, int end) const override { return editor()->text().mid(start, end - start); }
    int characterCount() const override { return int(editor()->text().size()); }
    QRect characterRect(int offset) const override
    {
        // The text stands at the right edge of the box.
        const QString text = editor()->text();
        // An offset outside the text gives an empty rectangle.
        if (offset < 0 || offset >= text.size()) return {};
        const QFontMetrics metrics(editor()->font());
        const QRect contents = editor()->contentsRect().marginsRemoved(editor()->textMargins());
        // Take a 40-pixel text whose first two characters take 12 pixels, in contents ending at x
        // = 100. Character 2 then starts at 100 − 40 + 12 = 72 and is as wide as that one
        // character.
        const int left =
            contents.right() - metrics.horizontalAdvance(text) + metrics.horizontalAdvance(text.left(offset));
        const QRect local(left, contents.top(), metrics.horizontalAdvance(text.mid(offset, 1)), contents.height());
        return {editor()->mapToGlobal(local.topLeft()), local.size()};
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        // The screen point is mapped into the line edit and turned into the nearest cursor
        // position.
        return editor()->cursorPositionAt(editor()->mapFromGlobal(point));
    }
    // Only the start is used: moving the cursor there makes the line edit scroll it into view.
    void scrollToSubstring(int start, int) override { editor()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

    // Reimplemented: edits go through the line edit as typing does, so the entry takes them at once
    void deleteText(int start, int end) override
    {
        // The range is selected first, so del() removes that selection.
        editor()->setSelection(start, end - start);
        editor()->del();
    }
    void insertText(int offset, const QString& text) override
    {
        editor()->setCursorPosition(offset);
        // insert() types the text at the cursor, which is placed at the offset first.
        editor()->insert(text);
    }
    void replaceText(int start, int end, const QString& text) override
    {
        editor()->setSelection(start, end - start);
        // insert() replaces the selected range, so the replacement is one typing step in the line
        // edit.
        editor()->insert(text);
    }
};

// Only the exact grid and editor classes get these interfaces. Null leaves any other object to
// Qt's other factories and built-in interfaces.
QAccessibleInterface* entry_accessibility_factory(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String(EntryGridView::staticMetaObject.className()))
        return new EntryGridAccessible(static_cast<EntryGridView*>(object));
    if (class_name == QLatin1String(EntryEditor::staticMetaObject.className()))
        return new EntryEditorAccessible(static_cast<EntryEditor*>(object));
    return nullptr;
}

} // namespace

// The grid's constructor calls this, so each new grid calls it again.
void install_entry_accessibility()
{
    // Qt adds a factory once however often it is given.
    QAccessible::installFactory(entry_accessibility_factory);
}

} // namespace da
