#include "app/command_guard.h"

#include "app/console.h"

namespace da {

void run_command(Console& console, const std::function<void()>& command) noexcept
{
    try {
        command();
    } catch (...) {
        try {
            console.line(
                QStringLiteral("Unhandled failure in command: %1").arg(describe_exception(std::current_exception())));
        } catch (...) {
            // Nothing more can be done without a console; the event loop must go on.
        }
    }
}

} // namespace da
