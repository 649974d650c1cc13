#pragma once

// Prompts for tests: every call is recorded, and dialogs return answers queued beforehand. A dialog that finds
// no queued answer fails the test.

#include "app/prompts.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace da::testing {

struct PromptCall
{
    enum class Kind { Message, AskText, SaveFile, OpenFile, YesNo, ChooseColor } kind;
    MessageKind message_kind = MessageKind::Information;
    QString title;
    QString text;
    std::vector<FileFilter> filters;
    QString default_suffix;
    QWidget* parent = nullptr;
};

class ScriptedPrompts : public Prompts
{
public:
    // Queues the answer of the next dialog (text, file or colour dialog, a colour as its name); nothing means
    // cancel.
    void answer(std::optional<QString> answer) { answers_.push_back(std::move(answer)); }
    // Queues the answer of the next yes/no box.
    void answer_yes_no(bool yes) { yes_no_answers_.push_back(yes); }
    // Runs while the next message box is "shown" (e.g. to look at the windows behind it).
    void on_next_message(std::function<void()> hook) { message_hooks_.push_back(std::move(hook)); }
    // Runs as each long work begins, with its progress dialog shown at once; an empty function lets work run as in
    // the program.
    void on_long_work(std::function<void(Progress&, QDialog&)> hook) { long_work_hook_ = std::move(hook); }
    // Drops the answers no dialog asked for.
    void forget_answers()
    {
        answers_.clear();
        yes_no_answers_.clear();
    }

    const std::vector<PromptCall>& calls() const { return calls_; }
    std::vector<PromptCall> messages() const;
    void clear() { calls_.clear(); }
    size_t pending_answers() const { return answers_.size(); }

    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    bool ask_yes_no(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& prompt) override;
    std::optional<QString> save_file_name(QWidget* parent, const std::vector<FileFilter>& filters,
                                          const QString& default_suffix) override;
    std::optional<QString> open_file_name(QWidget* parent, const std::vector<FileFilter>& filters) override;
    // Recorded with the initial colour's name ("#rrggbb", empty when invalid) as its text.
    std::optional<QColor> choose_color(QWidget* parent, const QColor& initial) override;
    void long_work_begun(Progress& progress, QDialog& dialog) override;

private:
    std::optional<QString> next_answer();

    std::deque<std::optional<QString>> answers_;
    std::deque<bool> yes_no_answers_;
    std::deque<std::function<void()>> message_hooks_;
    std::function<void(Progress&, QDialog&)> long_work_hook_;
    std::vector<PromptCall> calls_;
};

} // namespace da::testing
