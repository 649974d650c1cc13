#pragma once

// How a failure is described in messages and console lines, in every layer.

#include <QString>

#include <exception>

namespace da {

// The description of an exception: its what() as UTF-8, "not enough memory" for std::bad_alloc, and
// "unknown failure" for anything that is no std::exception.
QString describe_exception(std::exception_ptr error);

// What the user is told when a command or a batch run runs out of memory; nothing was changed.
QString out_of_memory_text();

} // namespace da
