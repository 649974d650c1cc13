#pragma once

// The one-line progress indicator of a batch run on a terminal: the current step and the seconds so far, redrawn in
// place on standard error once the run has taken longer than a delay, and erased at the end. Nothing is written
// when it is not enabled (standard error is a pipe or a file).

#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace da {

// Whether standard error is a terminal.
bool standard_error_is_terminal();

// Writes text to standard error: as UTF-8, or as the console's own text on Windows.
void write_standard_error(const QString& text);
// The same for a line, given without its line break.
void write_standard_error_line(const QString& line);

class ProgressLine
{
public:
    // Receives the raw text to write: the step redrawn after a carriage return, and the erasing at the end.
    using Writer = std::function<void(const QString&)>;

    ProgressLine(bool enabled, std::chrono::milliseconds delay, Writer writer);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The step now under way, such as "drawing 12 charts".
    void step(const QString& text);
    // Erases the line, if one was drawn, and stops; further steps draw nothing.
    void finish();

private:
    void run();
    void draw(); // with mutex_ held

    Writer writer_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable wake_;
    QString step_;
    qsizetype drawn_width_ = 0;
    bool done_ = false;
    std::thread ticker_;
};

} // namespace da
