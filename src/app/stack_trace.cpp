/*
 * Collects the calling thread's frames as indented text lines: raw hexadecimal return addresses on
 * Windows, symbol strings from backtrace_symbols where execinfo exists, and one placeholder line
 * when neither gives anything.
 */
#include "app/stack_trace.h"

#include <QString>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif __has_include(<execinfo.h>)
#include <cstdlib>
#include <execinfo.h>
#define DA_HAVE_EXECINFO 1
#endif

namespace da {

QStringList current_stack_trace()
{
    QStringList lines;
#if defined(Q_OS_WIN)
    void* frames[64];
    const USHORT count = CaptureStackBackTrace(1, 64, frames, nullptr);
    for (USHORT i = 0; i < count; ++i)
        lines << QStringLiteral("  #%1 0x%2").arg(i).arg(reinterpret_cast<quintptr>(frames[i]), 0, 16);
#elif defined(DA_HAVE_EXECINFO)
    void* frames[64];
    const int count = backtrace(frames, 64);
    if (char** symbols = backtrace_symbols(frames, count)) {
        // Frame 0 is this function itself; it is skipped here as CaptureStackBackTrace skips it
        // with its first argument, and the numbering restarts at 0.
        for (int i = 1; i < count; ++i)
            lines << QStringLiteral("  #%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
        std::free(symbols);
    }
#endif
    if (lines.isEmpty()) lines << QStringLiteral("  (no stack trace on this platform)");
    return lines;
}

} // namespace da
