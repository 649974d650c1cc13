#include "app/command_guard.h"

#include "app/console.h"
#include "values/atomic_file.h"
#include "values/progress.h"

#include <new>

namespace da {

void run_command(Console& console, const std::function<void()>& command,
                 const std::function<void()>& out_of_memory) noexcept
{
    try {
        try {
            command();
        } catch (const std::bad_alloc&) {
            // The memory the command held is free again by now, so the box has room to open.
            if (!out_of_memory) throw;
            out_of_memory();
        }
    } catch (...) {
        try {
            console.line(
                QStringLiteral("Unhandled failure in command: %1").arg(describe_exception(std::current_exception())));
        } catch (...) {
            // Nothing more can be done without a console; the event loop must go on.
        }
    }
}

QString failure_for_message(Console& console)
{
    const std::exception_ptr failure = std::current_exception();
    if (const QString detail = file_failure_detail(failure); !detail.isEmpty()) console.line(detail);
    return describe_exception(failure);
}

bool ended_by_cancel()
{
    try {
        throw;
    } catch (const Cancelled&) {
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

} // namespace da
