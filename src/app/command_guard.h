#pragma once

// Qt does not let an exception pass through its event loop. Every command started from a menu item, a button
// or a close button runs inside run_command, which reports what the command left unhandled on the console and
// lets the event loop go on. A command that runs out of memory (std::bad_alloc) has changed nothing: every change
// of state takes its memory before it commits. The boundary tells the user so, through `out_of_memory`.

#include "values/failure_text.h"

#include <QString>

#include <exception>
#include <functional>

namespace da {

class Console;

void run_command(Console& console, const std::function<void()>& command,
                 const std::function<void()>& out_of_memory = {}) noexcept;

// For the catch (...) of a command that reports its own failures: true when the user cancelled its long work (the
// command just ends; nothing changed), false for a failure of the command. Running out of memory is no failure of
// the command: it is thrown on to the command boundary, which shows the memory box.
bool ended_by_cancel();

// For the catch (...) of a command that shows its own failure: the failure's description for the message box. The
// system's own text behind a Persian description (a file's missing, a full disk) goes to the console.
QString failure_for_message(Console& console);

} // namespace da
