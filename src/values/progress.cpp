/*
 * check maps the work's fraction into the current span, tells the observer, then throws Cancelled
 * when cancelled.
 */
#include "values/progress.h"

#include <algorithm>

namespace da {

void Progress::check(double fraction)
{
    fraction_.store(from_ + (to_ - from_) * std::clamp(fraction, 0.0, 1.0), std::memory_order_relaxed);
    if (observer_) observer_(fraction);
    if (cancelled()) throw Cancelled();
}

} // namespace da
