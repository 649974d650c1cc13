#include "app/startup.h"

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/stack_trace.h"

#include <QApplication>
#include <QPointer>

namespace da {

int run_application(Console& console, const std::function<DataAnalyzerApp*()>& make_main_window)
{
    QPointer<DataAnalyzerApp> app;
    try {
        app = make_main_window();
        app->show();
        QApplication::exec();
    } catch (...) {
        console.line(QStringLiteral("خطا در اجرای برنامه: %1").arg(describe_exception(std::current_exception())));
        for (const QString& frame : current_stack_trace())
            console.line(frame);
    }
    // The shutdown has left the event loop; the window it scheduled for deletion goes now.
    delete app.data();
    return 0;
}

} // namespace da
