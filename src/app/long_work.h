#pragma once

// Long commands (loads, imports, saves, computations, reports) do their work on a worker thread while the window
// goes on repainting, or in steps on this thread between which events are handled. Once the work has taken half a
// second, a progress dialog with a cancel button appears; it is application-modal, and before it appears the user's
// input waits, so no other command can start meanwhile. A cancelled command changes nothing: the work throws
// Cancelled, and its results are never applied.

#include "values/progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QDialog;
class QTimer;
class QWidget;

namespace da {

class AtomicFileWriter;
class ProgressDialog;
class Prompts;

class LongWork
{
public:
    // How long work runs before the dialog appears.
    static constexpr int dialog_delay_ms = 500;

    // `title` names the kind of work in the dialog, which stands over `parent`. `prompts` hears when the work
    // begins, with its dialog (see Prompts::long_work_begun).
    LongWork(Prompts& prompts, QWidget* parent, const QString& title);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Runs `work` on a worker thread and returns its result once it is done, handling this thread's events
    // meanwhile. Throws Cancelled when the user cancelled, whether or not the work had noticed; rethrows here what
    // the work threw. The work must not touch widgets.
    template <typename Work> auto run(Work work) -> decltype(work(std::declval<Progress&>()))
    {
        using Result = decltype(work(std::declval<Progress&>()));
        if constexpr (std::is_void_v<Result>) {
            run_on_worker([&](Progress& progress) { work(progress); });
        } else {
            std::optional<Result> result;
            run_on_worker([&](Progress& progress) { result.emplace(work(progress)); });
            return std::move(*result);
        }
    }

    // For work that must stay on this thread (drawing charts): called between its steps with the fraction done,
    // handles the events that came meanwhile and throws Cancelled when the user cancelled.
    void step(double fraction);

    Progress& progress() { return progress_; }

    // Whether some long work is under way: commands do not start meanwhile.
    static bool under_way();

private:
    void run_on_worker(const std::function<void(Progress&)>& work);
    void begin();
    void show_dialog();
    void handle_events(bool wait);

    Prompts& prompts_;
    QPointer<QWidget> parent_;
    QString title_;
    Progress progress_;
    QElapsedTimer clock_;
    // The dialog stands over a window that might go first, which would take the dialog with it.
    QPointer<ProgressDialog> dialog_;
    std::unique_ptr<QTimer> ticker_;
    bool begun_ = false;
};

// One piece of long work on a worker thread, under its own dialog (see LongWork::run).
template <typename Work> auto run_long_work(Prompts& prompts, QWidget* parent, const QString& title, Work work)
{
    LongWork long_work(prompts, parent, title);
    return long_work.run(std::move(work));
}

// Saves a file on a worker thread: `write` puts its bytes into the writer, and the file replaces `path` (here,
// once the work is done) only when it was not cancelled; a cancelled or failed save leaves no temporary file.
// Throws Cancelled, or FileError and what `write` threw.
void save_in_background(Prompts& prompts, QWidget* parent, const QString& path,
                        const std::function<void(AtomicFileWriter&, Progress&)>& write);

// The titles of the progress dialog for each kind of work.
QString loading_title();
QString importing_title();
QString saving_title();
QString computing_title();
QString report_title();
QString pasting_title();
QString charts_title();

} // namespace da
