#pragma once

// How a failure is described in messages and console lines, in every layer.

#include <QString>

#include <exception>

namespace da {

// The description of an exception: its what() as UTF-8, "not enough memory" for std::bad_alloc, and
// "unknown failure" for anything that is no std::exception.
QString describe_exception(std::exception_ptr error);

// A path or file name set apart (U+2068 ... U+2069) so that it reads as typed inside a message of either
// direction: without it, "/home/user/marks.json" in a Persian sentence shows its slashes at the wrong end.
QString isolated(const QString& path);

// What the user is told when a command or a batch run runs out of memory; nothing was changed.
QString out_of_memory_text();

} // namespace da
