#pragma once

// Undo and redo of grid-wide changes (a paste, an import, a load, a resize, a clear), one step each. A step keeps
// the other side's text vector by move, so a million-entry step costs one vector of shared strings, not a
// command per entry. Typing inside an entry keeps the line edit's own undo.

#include <QString>
#include <QUndoStack>

#include <vector>

namespace da {

class EntryModel;

class GridHistory : public QUndoStack
{
    Q_OBJECT
public:
    // Few steps are kept: each may hold a whole grid's texts.
    static constexpr int step_limit = 20;

    explicit GridHistory(EntryModel& model, QObject* parent = nullptr);

    // Replaces every entry text (and the count) by `texts` as one undoable step. Undo, redo and this leave the
    // model and the history as they were when memory runs out (std::bad_alloc).
    void change_texts(std::vector<QString> texts);

private:
    EntryModel& model_;
};

} // namespace da
