#pragma once

// The line edit of the entry being edited. A paste that holds more than one piece (a column or range copied
// from a spreadsheet) goes to the grid instead of into this one line; the undo and redo keys reach the grid's
// history when the line edit has nothing of its own to undo or redo.

#include <QLineEdit>
#include <QString>

#include <vector>

namespace da {

class EntryEditor : public QLineEdit
{
    Q_OBJECT
public:
    explicit EntryEditor(QWidget* parent = nullptr);

    // The position of the entry this line edit edits; it is named after it for assistive technology.
    qsizetype position() const { return position_; }
    void set_position(qsizetype position);

    // The clipboard's text into this entry: one piece as an ordinary line edit pastes it, several through
    // pieces_pasted.
    void paste_clipboard();

Q_SIGNALS:
    void pieces_pasted(const std::vector<QString>& pieces);
    // A paste that ran out of memory while it split the text; nothing was pasted.
    void paste_failed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    qsizetype position_ = -1;
};

} // namespace da
