#include "values/ui/entry_grid_view.h"

#include "values/ui/entry_accessibility.h"
#include "values/ui/entry_editor.h"
#include "values/ui/entry_model.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFrame>

#include <limits>

namespace da {

namespace {

constexpr int cell_margin = 5;

// The row header keeps an eight-byte record per row (Qt 6) in a list that may double its room as it grows. The
// model takes this much before it changes its count, so that the header's share cannot run out after the model
// has changed, where Qt could neither report it nor undo the change.
constexpr std::size_t header_bytes_per_row = 16;

QString entry_label(const QModelIndex& index)
{
    return QStringLiteral("مقدار %1:").arg(index.data(EntryModel::EntryNumberRole).toLongLong());
}

// The natural size of an ordinary line edit in the current style and font.
QSize natural_line_edit_size(const QWidget* widget)
{
    QLineEdit probe;
    if (widget) probe.setFont(widget->font());
    return probe.sizeHint();
}

} // namespace

EntryDelegate::EntryDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void EntryDelegate::update_metrics(const QWidget* widget)
{
    box_size_ = natural_line_edit_size(widget);
    const QFontMetrics metrics(widget ? widget->font() : QApplication::font());
    label_height_ = metrics.height();
    label_width_ = metrics.horizontalAdvance(QStringLiteral("مقدار 10000000:"));
}

QSize EntryDelegate::cell_size() const
{
    const int width = std::max(box_size_.width(), label_width_) + 2 * cell_margin;
    const int height = label_height_ + box_size_.height() + 4 * cell_margin;
    return {width, height};
}

QRect EntryDelegate::label_rect(const QRect& cell) const
{
    return {cell.left() + cell_margin, cell.top() + cell_margin, cell.width() - 2 * cell_margin, label_height_};
}

QRect EntryDelegate::box_rect(const QRect& cell) const
{
    const int top = cell.top() + label_height_ + 3 * cell_margin;
    const int left = cell.left() + (cell.width() - box_size_.width()) / 2;
    return {left, top, box_size_.width(), box_size_.height()};
}

void EntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!(index.flags() & Qt::ItemIsEnabled)) return; // the unused cells after the last entry
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();

    // The label is Persian: laid out right to left (its colon at the left end) and anchored at the right.
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->setLayoutDirection(Qt::RightToLeft);
    painter->drawText(label_rect(option.rect), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                      entry_label(index));
    painter->setLayoutDirection(Qt::LeftToRight);

    QStyleOptionFrame frame;
    frame.initFrom(widget);
    frame.rect = box_rect(option.rect);
    frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
    frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, widget);
    frame.midLineWidth = 0;
    frame.palette = option.palette;
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, painter, widget);

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        QRect text_rect = style->subElementRect(QStyle::SE_LineEditContents, &frame, widget);
        text_rect.adjust(2, 1, -2, -1); // the line edit's own inner margins
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setClipRect(text_rect);
        // A right-justified line edit whose cursor stands at the end shows the end of a long text.
        painter->setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        painter->drawText(text_rect, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->setClipping(false);
    }

    const QVariant color = index.data(EntryModel::BorderColorRole);
    if (color.isValid()) {
        const int width = index.data(EntryModel::BorderWidthRole).toInt();
        painter->setPen(QPen(QColor::fromString(color.toString()), width));
        painter->setBrush(Qt::NoBrush);
        const double inset = width / 2.0;
        painter->drawRect(QRectF(frame.rect).adjusted(inset, inset, -inset, -inset));
    }
    painter->restore();
}

QSize EntryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return cell_size();
}

QWidget* EntryDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new EntryEditor(parent);
    editor->setAlignment(Qt::AlignRight);
    // A line edit cuts its text to 32,767 characters by default: merely opening a longer loaded text would change it.
    editor->setMaxLength(std::numeric_limits<int>::max());
    // Every keystroke reaches the model at once, so a command run from the menu sees the text as typed.
    auto* self = const_cast<EntryDelegate*>(this);
    connect(editor, &QLineEdit::textEdited, self, [self, editor] { Q_EMIT self->commitData(editor); });
    const qsizetype position = static_cast<const EntryModel*>(index.model())->position_of(index);
    connect(editor, &EntryEditor::pieces_pasted, self,
            [self, position](const std::vector<QString>& pieces) { Q_EMIT self->pieces_pasted(position, pieces); });
    connect(editor, &EntryEditor::paste_failed, self, &EntryDelegate::paste_failed);
    editor->set_position(position);
    apply_border(editor, index);
    editor_ = editor;
    return editor;
}

void EntryDelegate::apply_border(QLineEdit* editor, const QModelIndex& index) const
{
    const QVariant color = index.data(EntryModel::BorderColorRole);
    if (color.isValid()) {
        const int width = index.data(EntryModel::BorderWidthRole).toInt();
        editor->setStyleSheet(QStringLiteral("QLineEdit { border: %1px solid %2; padding: 1px 2px; }")
                                  .arg(width)
                                  .arg(QColor::fromString(color.toString()).name()));
    } else {
        editor->setStyleSheet({});
    }
}

void EntryDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // Only a change made elsewhere (loading a file) replaces the text; the echo of the user's own typing
    // must not move the cursor.
    if (line->text() != text) line->setText(text);
    apply_border(line, index);
}

void EntryDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void EntryDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(box_rect(option.rect));
}

EntryGridView::EntryGridView(EntryModel* model, QWidget* parent)
    : QTableView(parent), model_(model), delegate_(new EntryDelegate(this))
{
    install_entry_accessibility();
    setAccessibleName(entry_grid_accessible_name());
    setModel(model_);
    model_->set_view_bytes_per_row(header_bytes_per_row);
    setItemDelegate(delegate_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    // A window narrower than the grid scrolls it sideways, so that no entry is out of reach.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setBackgroundRole(QPalette::Window);
    setAutoFillBackground(false);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &EntryGridView::close_active_editor);
    connect(model_, &QAbstractItemModel::modelReset, this, &EntryGridView::on_model_reset);
    connect(delegate_, &EntryDelegate::pieces_pasted, this, &EntryGridView::pieces_pasted);
    connect(delegate_, &EntryDelegate::paste_failed, this, &EntryGridView::paste_failed);
    apply_metrics();
}

void EntryGridView::apply_metrics()
{
    delegate_->update_metrics(this);
    const QSize cell = delegate_->cell_size();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(cell.width());
    verticalHeader()->setDefaultSectionSize(cell.height());
    verticalScrollBar()->setSingleStep(cell.height() / 3);
}

void EntryGridView::close_active_editor()
{
    // Closed while the view still knows it, so that its last text and its focus change go nowhere stale.
    if (QLineEdit* editor = delegate_->current_editor(); editor && editor->isVisible())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void EntryGridView::on_model_reset()
{
    apply_metrics();
    verticalScrollBar()->setValue(0);
}

void EntryGridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) apply_metrics();
}

QSize EntryGridView::sizeHint() const
{
    return {600, 400};
}

QLineEdit* EntryGridView::active_editor() const
{
    QLineEdit* editor = delegate_->current_editor();
    return editor && editor->isVisible() ? editor : nullptr;
}

QRect EntryGridView::box_rect_of(qsizetype position)
{
    const QModelIndex index = model_->index_of(position);
    scrollTo(index);
    return delegate_->box_rect(visualRect(index));
}

QRect EntryGridView::label_rect_of(qsizetype position)
{
    const QModelIndex index = model_->index_of(position);
    scrollTo(index);
    return delegate_->label_rect(visualRect(index));
}

void EntryGridView::contextMenuEvent(QContextMenuEvent* event)
{
    // The grid's own commands (copy all values, clear all cells), outside any entry's line edit.
    if (!actions().isEmpty()) QMenu::exec(actions(), event->globalPos(), nullptr, this);
    event->accept();
}

void EntryGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The delegate ends an edit with SubmitModelCache on Enter.
    if (hint == QAbstractItemDelegate::SubmitModelCache) hint = QAbstractItemDelegate::EditNextItem;
    const qsizetype position = model_->position_of(currentIndex());
    const bool leaves = (hint == QAbstractItemDelegate::EditNextItem && position + 1 >= model_->count()) ||
                        (hint == QAbstractItemDelegate::EditPreviousItem && position <= 0);
    if (!leaves) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The widget chain, not the view's own movement between cells.
    QWidget::focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

void EntryGridView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    const bool forward = event->reason() == Qt::TabFocusReason;
    if ((forward || event->reason() == Qt::BacktabFocusReason) && model_->count() > 0) {
        const QModelIndex index = model_->index_of(forward ? 0 : model_->count() - 1);
        setCurrentIndex(index);
        if (!active_editor()) edit(index);
    }
    // An entry's line edit that took the keyboard inside this event (coming in by Tab, or the window becoming active)
    // is announced before Qt tells assistive technology of the grid's focus, which comes after this event. Said
    // again once the focus has settled, the entry is what a screen reader announces last, and what the next
    // keystrokes are heard in.
    if (QLineEdit* editor = active_editor(); editor && editor->hasFocus() && QAccessible::isActive()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (QLineEdit* open = active_editor(); open && open->hasFocus()) {
                    QAccessibleEvent focus(open, QAccessible::Focus);
                    QAccessible::updateAccessibility(&focus);
                }
            },
            Qt::QueuedConnection);
    }
}

void EntryGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Moving to an entry opens its line edit, which announces itself as it takes the keyboard; the table view's
    // own announcement of the cell would come first and be cut short. The cell is announced only when the grid
    // keeps the keyboard.
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(int(model_->position_of(current)));
        QAccessible::updateAccessibility(&focus);
    }
}

void EntryGridView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Only the boxes take clicks, as separate line edits would; a click on a label or between boxes does nothing.
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled) ||
        !delegate_->box_rect(visualRect(index)).contains(pos)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    // A click on the current entry whose editor was closed (Escape, focus elsewhere) opens it again.
    if (!active_editor()) edit(index);
    // The click that opened the editor also places its cursor, as it would in a line edit.
    if (QLineEdit* editor = active_editor(); editor && editor->geometry().contains(pos)) {
        QMouseEvent press(QEvent::MouseButtonPress, editor->mapFrom(viewport(), event->position()),
                          event->globalPosition(), event->button(), event->buttons(), event->modifiers());
        QCoreApplication::sendEvent(editor, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, editor->mapFrom(viewport(), event->position()),
                            event->globalPosition(), event->button(), Qt::NoButton, event->modifiers());
        QCoreApplication::sendEvent(editor, &release);
    }
}

} // namespace da
