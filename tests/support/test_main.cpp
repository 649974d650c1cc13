#include <gtest/gtest.h>

#ifdef DA_CORE_TEST_MAIN
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QApplication>
#include <QStandardPaths>
using TestApplication = QApplication;
#endif

#ifdef DA_SHEET_READER_CHILDREN
#include "import/sheet_reader_child.h"
#include "values/progress.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// This program as the window's workbook reader. With "--sheet-reader-test KIND" in front of the reader's option,
// a reader that has made some progress and then crashes ("crash"), takes memory until there is none ("allocate")
// or sleeps for ever ("hang", writing its process id to the file named by DA_TEST_CHILD_PID_FILE first).
std::optional<int> answer_sheet_reader(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--sheet-reader-test") != 0) return da::answer_sheet_reader_option(argc, argv);
    const std::string kind = argv[2];
    const da::SheetReader reader = [kind](const QString&, da::Progress* progress,
                                          da::ImportedItems) -> std::vector<da::ImportedSheet> {
        if (kind == "hang") {
            QFile pid_file(QString::fromLocal8Bit(qgetenv("DA_TEST_CHILD_PID_FILE")));
            if (!pid_file.fileName().isEmpty() && pid_file.open(QIODevice::WriteOnly))
                pid_file.write(QByteArray::number(QCoreApplication::applicationPid()));
            pid_file.close();
            progress->check(0.5);
            for (;;)
                QThread::sleep(1);
        }
        progress->check(0.5);
        if (kind == "allocate") {
            std::vector<std::unique_ptr<char[]>> blocks;
            for (;;) {
                blocks.emplace_back(new char[64 << 20]);
                blocks.back()[0] = 1;
            }
        }
        std::abort();
    };
    return da::answer_sheet_reader_option(argc - 2, argv + 2, reader);
}

} // namespace
#endif

int main(int argc, char** argv)
{
#ifdef DA_SHEET_READER_CHILDREN
    if (const std::optional<int> status = answer_sheet_reader(argc, argv)) return *status;
#endif
#ifndef DA_CORE_TEST_MAIN
    // Widgets need an application object; tests run on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
#ifndef DA_CORE_TEST_MAIN
    // Settings and standard folders of the tests stay apart from the user's.
    QStandardPaths::setTestModeEnabled(true);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
