#include "values/ui/grid_history.h"

#include "values/ui/entry_model.h"

#include <QUndoCommand>

#include <memory>
#include <utility>

namespace da {

namespace {

// Holds the texts that are not in the model; undo and redo both swap them with the model's. The step is made
// before it is pushed (so that running out of memory leaves no step behind), and the push's own redo finds it made.
class GridChange : public QUndoCommand
{
public:
    GridChange(EntryModel& model, std::vector<QString> texts) : model_(model), texts_(std::move(texts)) {}
    void make()
    {
        model_.swap_texts(texts_);
        made_ = true;
    }
    void redo() override
    {
        if (std::exchange(made_, false)) return;
        model_.swap_texts(texts_);
    }
    void undo() override { model_.swap_texts(texts_); }

private:
    EntryModel& model_;
    std::vector<QString> texts_;
    bool made_ = false;
};

} // namespace

GridHistory::GridHistory(EntryModel& model, QObject* parent) : QUndoStack(parent), model_(model)
{
    setUndoLimit(step_limit);
}

void GridHistory::change_texts(std::vector<QString> texts)
{
    auto step = std::make_unique<GridChange>(model_, std::move(texts));
    // The model changes completely or not at all; when it does not, neither does the history.
    step->make();
    push(step.release());
}

} // namespace da
