#include "app/app_theme.h"
#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"
#include "app/stack_trace.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv)
{
    // Figures are drawn as raster images into the toolkit's windows, QCustomPlot's default output.
    QApplication application(argc, argv);
    // Only the orderly shutdown leaves the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    da::apply_application_look(application);

    da::QtPrompts prompts;
    da::StdoutConsole console;
    try {
        QPointer<da::DataAnalyzerApp> app = new da::DataAnalyzerApp(prompts, console);
        app->show();
        QApplication::exec();
        delete app.data();
    } catch (...) {
        console.line(QStringLiteral("خطا در اجرای برنامه: %1").arg(da::describe_exception(std::current_exception())));
        for (const QString& frame : da::current_stack_trace())
            console.line(frame);
    }
    return 0;
}
