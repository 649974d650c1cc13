/*
 * Writes text to standard error and keeps a progress line there, redrawn from a background thread.
 * When enabled, ProgressLine starts a ticker that waits out the delay and then redraws the current
 * step with its elapsed seconds every 200 ms. step, finish and the ticker share step_, done_ and
 * drawn_width_ under mutex_. finish erases the line and joins the thread, and the destructor calls
 * it, so the thread never outlives the object.
 */
#include "cli/progress_line.h"

#include <QByteArray>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace da {

void write_standard_error(const QString& text)
{
#ifdef Q_OS_WIN
    // A console shows UTF-16 text as it is; bytes it would read in its own code page.
    if (_isatty(_fileno(stderr))) {
        // Buffered bytes are flushed first so they appear before the console text.
        std::fflush(stderr);
        DWORD written = 0;
        // text.size() counts UTF-16 code units, the length WriteConsoleW takes.
        WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), reinterpret_cast<const wchar_t*>(text.utf16()),
                      static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

bool standard_error_is_terminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void write_standard_error_line(const QString& line)
{
    write_standard_error(line + u'\n');
}

ProgressLine::ProgressLine(bool enabled, std::chrono::milliseconds delay, Writer writer)
    : writer_(std::move(writer)), start_(std::chrono::steady_clock::now()), delay_(delay), done_(!enabled)
{
    if (enabled) ticker_ = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine()
{
    finish();
}

void ProgressLine::step(const QString& text)
{
    std::lock_guard lock(mutex_);
    step_ = text;
    // A step that comes after the delay is drawn at once rather than at the next tick.
    if (!done_ && std::chrono::steady_clock::now() - start_ >= delay_) draw();
}

void ProgressLine::finish()
{
    {
        std::lock_guard lock(mutex_);
        // done_ makes a second call, such as the destructor's after run_batch, skip the erasing.
        if (!done_) {
            done_ = true;
            if (drawn_width_ > 0) writer_(u'\r' + QString(drawn_width_, u' ') + u'\r');
            drawn_width_ = 0;
        }
    }
    // Notifying and joining happen outside the lock, since the ticker needs the mutex to see done_
    // and return.
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
}

void ProgressLine::draw()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    QString line = QStringLiteral("data-analyzer: %1 … %2 s").arg(step_).arg(seconds, 0, 'f', 1);
    const qsizetype width = line.size();
    // Whatever is left of a longer line before is covered.
    if (width < drawn_width_) line += QString(drawn_width_ - width, u' ');
    writer_(u'\r' + line);
    // The widest line so far is kept: after lines of 30 and then 20 characters it stays 30, so the
    // erase covers both.
    drawn_width_ = std::max(width, drawn_width_);
}

void ProgressLine::run()
{
    std::unique_lock lock(mutex_);
    // Quick work ends before the delay and never shows a line.
    if (wake_.wait_until(lock, start_ + delay_, [this] { return done_; })) return;
    while (!done_) {
        // Before the first step there is nothing to draw.
        if (!step_.isEmpty()) draw();
        wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; });
    }
}

} // namespace da
