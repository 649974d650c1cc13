#include "values/ui/grid_history.h"

#include "values/ui/entry_model.h"

#include <QUndoCommand>

namespace da {

namespace {

// Holds the texts that are not in the model; undo and redo both swap them with the model's.
class GridChange : public QUndoCommand
{
public:
    GridChange(EntryModel& model, std::vector<QString> texts) : model_(model), texts_(std::move(texts)) {}
    void redo() override { model_.swap_texts(texts_); }
    void undo() override { model_.swap_texts(texts_); }

private:
    EntryModel& model_;
    std::vector<QString> texts_;
};

} // namespace

GridHistory::GridHistory(EntryModel& model, QObject* parent) : QUndoStack(parent), model_(model)
{
    setUndoLimit(step_limit);
}

void GridHistory::change_texts(std::vector<QString> texts)
{
    push(new GridChange(model_, std::move(texts)));
}

} // namespace da
