#include <gtest/gtest.h>

#ifdef DA_CORE_TEST_MAIN
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QApplication>
#include <QStandardPaths>
using TestApplication = QApplication;
#endif

int main(int argc, char** argv)
{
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
