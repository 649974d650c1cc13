#include "support/scripted_prompts.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace da::testing {

// Keeps only the message-box calls, in the order they were made, as copies, so calls recorded
// later do not change the returned list.
std::vector<PromptCall> ScriptedPrompts::messages() const
{
    std::vector<PromptCall> result;
    for (const auto& call : calls_) {
        if (call.kind == PromptCall::Kind::Message) result.push_back(call);
    }
    return result;
}

void ScriptedPrompts::message(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    // Recorded before the hook runs, so a hook that reads calls() already sees this message.
    calls_.push_back({PromptCall::Kind::Message, kind, title, text, {}, {}, parent});
    if (!message_hooks_.empty()) {
        // The hook is moved out and popped before it runs, so a hook that shows another message
        // gets the next queued hook, not itself again.
        auto hook = std::move(message_hooks_.front());
        message_hooks_.pop_front();
        hook();
    }
}

// One queue serves all four dialog kinds, so answers must be queued in the order the dialogs will
// appear. An empty queue records a non-fatal failure and answers as a cancel would, so the code
// under test keeps running.
std::optional<QString> ScriptedPrompts::next_answer()
{
    if (answers_.empty()) {
        ADD_FAILURE() << "a dialog was shown but the test queued no answer for it";
        return std::nullopt;
    }
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

bool ScriptedPrompts::ask_yes_no(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    calls_.push_back({PromptCall::Kind::YesNo, kind, title, text, {}, {}, parent});
    if (yes_no_answers_.empty()) {
        ADD_FAILURE() << "a yes/no box was shown but the test queued no answer for it";
        return false;
    }
    const bool yes = yes_no_answers_.front();
    yes_no_answers_.pop_front();
    return yes;
}

std::optional<QString> ScriptedPrompts::ask_text(QWidget* parent, const QString& title, const QString& prompt)
{
    // ask_text has no message kind; Information only fills the field, and the prompt is stored as
    // the text.
    calls_.push_back({PromptCall::Kind::AskText, MessageKind::Information, title, prompt, {}, {}, parent});
    return next_answer();
}

std::optional<QString> ScriptedPrompts::save_file_name(QWidget* parent, const std::vector<FileFilter>& filters,
                                                       const QString& default_suffix)
{
    calls_.push_back({PromptCall::Kind::SaveFile, MessageKind::Information, {}, {}, filters, default_suffix, parent});
    return next_answer();
}

std::optional<QString> ScriptedPrompts::open_file_name(QWidget* parent, const std::vector<FileFilter>& filters)
{
    calls_.push_back({PromptCall::Kind::OpenFile, MessageKind::Information, {}, {}, filters, {}, parent});
    return next_answer();
}

void ScriptedPrompts::long_work_begun(Progress& progress, QDialog& dialog)
{
    // Without a hook the dialog is left hidden and the work runs unobserved.
    if (!long_work_hook_) return;
    // Shown before the hook runs, so the hook sees the dialog as visible.
    dialog.show();
    long_work_hook_(progress, dialog);
}

std::optional<QColor> ScriptedPrompts::choose_color(QWidget* parent, const QColor& initial)
{
    calls_.push_back({PromptCall::Kind::ChooseColor,
                      MessageKind::Information,
                      {},
                      initial.isValid() ? initial.name() : QString(),
                      {},
                      {},
                      parent});
    // A queued nullopt cancels. Otherwise the queued name is read back by QColor::fromString, so
    // "#ff0000" gives red.
    const auto answer = next_answer();
    if (!answer) return std::nullopt;
    return QColor::fromString(*answer);
}

} // namespace da::testing
