#pragma once

// How a failure is described in messages and console lines, in every layer.

#include <QString>

#include <exception>

namespace da {

// The description of an exception: its what() as UTF-8, "not enough memory" for std::bad_alloc, and
// "unknown failure" for anything that is no std::exception.
QString describe_exception(std::exception_ptr error);

} // namespace da
