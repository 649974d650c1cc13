// Times rebuilding the value grid with a given count until the view is idle, and reports the peak memory.
// usage: grid_bench COUNT        prints "<seconds> <peak MB>"
//        grid_bench --startup    starts the main window, waits until it is shown and idle, exits

#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"
#include "values/ui/app_theme.h"
#include "values/ui/entry_grid_view.h"

#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>

using da::bench::peak_mb;
using da::bench::wait_until_idle;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    da::apply_application_look(application);
    da::QtPrompts prompts;
    da::StdoutConsole console;
    QPointer<da::DataAnalyzerApp> app = new da::DataAnalyzerApp(prompts, console);
    app->show();
    if (argc > 1 && std::strcmp(argv[1], "--startup") == 0) {
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        delete app.data();
        return 0;
    }
    wait_until_idle();
    const qint64 count = argc > 1 ? std::atoll(argv[1]) : 100000;
    QElapsedTimer timer;
    timer.start();
    app->create_entries(count);
    app->frame()->viewport()->repaint();
    wait_until_idle();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("%.4f %.1f\n", seconds, peak_mb());
    delete app.data();
    return 0;
}
