#include "app/command_guard.h"

#include "app/console.h"

#include <new>
#include <stdexcept>

namespace da {

QString describe_exception(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("not enough memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

void run_command(Console& console, const std::function<void()>& command) noexcept
{
    try {
        command();
    } catch (...) {
        try {
            console.line(QStringLiteral("Unhandled failure in command: %1").arg(describe_exception(std::current_exception())));
        } catch (...) {
            // Nothing more can be done without a console; the event loop must go on.
        }
    }
}

} // namespace da
