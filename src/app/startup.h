#pragma once

// The part of start-up that can fail once Qt is up, under one failure handler: construct the main window, show it,
// run the event loop.

#include <functional>

namespace da {

class Console;
class DataAnalyzerApp;

// Runs the program with the main window that `make_main_window` constructs. A failure that escapes construction
// or the event loop is written to the console as "خطا در اجرای برنامه: {error}" followed by the stack trace; the
// program then ends normally. Returns the exit status (0).
int run_application(Console& console, const std::function<DataAnalyzerApp*()>& make_main_window);

} // namespace da
