#pragma once

// The command line, answered before the window: --help and --version print and end the program, and the batch
// options (--stats and what goes with it) compute and write without a window.

#include <optional>

namespace da {

// `version` is what --version prints after the program's name. Returns the exit status when the command line ends the
// program, nothing when the window is to open. Batch runs make a core application, or an application on the offscreen
// platform (unless QT_QPA_PLATFORM names another) when they draw charts, so that no display is needed.
std::optional<int> answer_command_line(int argc, char** argv, const char* version);

} // namespace da
