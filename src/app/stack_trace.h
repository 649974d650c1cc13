#pragma once

#include <QStringList>

namespace da {

// The frames of the calling thread's stack, innermost first, as well as the platform can name them.
QStringList current_stack_trace();

} // namespace da
