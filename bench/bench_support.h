#pragma once

// What the grid benchmarks share: the peak memory of the process and waiting until the view is idle.

#include <QApplication>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace da::bench {

// The peak resident memory of this process (Linux reports ru_maxrss in kilobytes); 0 where it is not known.
inline double peak_mb()
{
#if defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
#else
    return 0.0;
#endif
}

inline void wait_until_idle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

} // namespace da::bench
