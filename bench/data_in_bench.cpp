// Times bringing data into the grid until the view is idle: a paste of 100,000 lines into a grid of 10, and the
// import of a one-column file (CSV or XLSX) of 1,000,000 values; reports the peak memory too.
// usage: data_in_bench --paste                 prints "<seconds>"
//        data_in_bench [--count N] FILE        prints "<seconds> <peak MB> <longest stall>", the longest time the
//                                              window did not answer; FILE holds N values (1,000,000 unless said)

#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "import/sheet_reader_child.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include "bench_support.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include <cstdio>
#include <cstring>

using da::bench::BenchPrompts;
using da::bench::peak_mb;
using da::bench::wait_until_idle;

int main(int argc, char** argv)
{
    // Workbooks are read in a child, this program started again, as the window does.
    if (const std::optional<int> status = da::answer_sheet_reader_option(argc, argv)) return *status;
    QApplication application(argc, argv);
    if (argc < 2) return 2;
    BenchPrompts prompts;
    da::StdoutConsole console;
    auto* app = new da::DataAnalyzerApp(prompts, console);
    app->show();
    wait_until_idle();
    if (std::strcmp(argv[1], "--paste") == 0) {
        QString text;
        for (int i = 0; i < 100'000; ++i)
            text += QString::number(i * 0.5) + u'\n';
        QApplication::clipboard()->setText(text);
        const QModelIndex first = app->entries().index_of(0);
        app->frame()->setCurrentIndex(first);
        app->frame()->edit(first);
        wait_until_idle();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(app->frame()->active_editor(), Qt::Key_V, Qt::ControlModifier);
        wait_until_idle();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (app->entries().count() != 100'000) return 1;
        std::printf("%.4f\n", seconds);
    } else {
        qsizetype count = 1'000'000;
        int file_arg = 1;
        if (std::strcmp(argv[1], "--count") == 0 && argc >= 4) {
            count = std::atoll(argv[2]);
            file_arg = 3;
        }
        prompts.path = QString::fromLocal8Bit(argv[file_arg]);
        // A timer that should fire every 10 ms measures how long the window went without answering.
        QElapsedTimer since_tick;
        qint64 longest_stall = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout,
                         [&] { longest_stall = std::max(longest_stall, since_tick.restart()); });
        QElapsedTimer timer;
        timer.start();
        since_tick.start();
        ticks.start(10);
        app->load_data();
        wait_until_idle();
        const double seconds = timer.nsecsElapsed() / 1e9;
        ticks.stop();
        longest_stall = std::max(longest_stall, since_tick.elapsed());
        if (app->entries().count() != count) return 1;
        std::printf("%.4f %.1f %.3f\n", seconds, peak_mb(), longest_stall / 1e3);
    }
    delete app;
    return 0;
}
