#include "app/app_theme.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Figures are drawn as raster images into the toolkit's windows, QCustomPlot's default output.
    QApplication application(argc, argv);
    // Only the orderly shutdown leaves the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    da::apply_application_look(application);

    da::QtPrompts prompts;
    da::StdoutConsole console;
    return da::run_application(console, [&] { return new da::DataAnalyzerApp(prompts, console); });
}
