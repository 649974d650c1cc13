#pragma once

// The value area: entries five to a row, each a label "مقدار {number}:" above an entry box.
// The boxes are painted; the one being edited is a real line edit placed over its box, so a grid of
// a million entries costs no more widgets than a grid of ten.

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <QLineEdit>

#include <vector>

namespace da {

class EntryModel;

class EntryDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit EntryDelegate(QObject* parent = nullptr);

    // Getters
    QLineEdit* current_editor() const { return editor_; }
    QSize cell_size() const;
    // Measures a natural line edit and label in the given widget's style and font.
    void update_metrics(const QWidget* widget);
    QRect label_rect(const QRect& cell) const;
    QRect box_rect(const QRect& cell) const;

    // Reimplemented
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

Q_SIGNALS:
    // A paste of several pieces into the entry at `position`.
    void pieces_pasted(qsizetype position, const std::vector<QString>& pieces);
    // A paste that ran out of memory before it was made.
    void paste_failed();

private:
    void apply_border(QLineEdit* editor, const QModelIndex& index) const;

    mutable QPointer<QLineEdit> editor_;
    QSize box_size_{120, 24};
    int label_height_ = 16;
    int label_width_ = 100;
};

class EntryGridView : public QTableView
{
    Q_OBJECT
public:
    explicit EntryGridView(EntryModel* model, QWidget* parent = nullptr);

    // Getters
    EntryModel* entry_model() const { return model_; }
    EntryDelegate* entry_delegate() const { return delegate_; }
    // The line edit of the entry being edited, if any.
    QLineEdit* active_editor() const;
    // Geometry of an entry's box and label in viewport coordinates (scrolls the entry into view first).
    QRect box_rect_of(qsizetype position);
    QRect label_rect_of(qsizetype position);

    // Reimplemented
    QSize sizeHint() const override;
    // Typing goes into entries only: a key the line edit refuses must not move editing to an entry whose text
    // starts with it, where the next keystroke would replace a value.
    void keyboardSearch(const QString&) override {}

Q_SIGNALS:
    // A paste of several pieces into the entry at `position`; the owner of the grid decides what it becomes.
    void pieces_pasted(qsizetype position, const std::vector<QString>& pieces);
    // A paste that ran out of memory before it was made; the owner of the grid tells the user.
    void paste_failed();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Enter moves to the next entry; Tab past the last entry and Shift+Tab before the first leave the grid.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    // Coming in by Tab starts at the first entry, by Shift+Tab at the last.
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;

private:
    void apply_metrics();
    void on_model_reset();
    void close_active_editor();

    EntryModel* model_;
    EntryDelegate* delegate_;
};

} // namespace da
