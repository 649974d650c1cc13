/*
 * Checks that run_application, given a main-window factory that throws, still returns status 0,
 * writes the exception's message and then a stack trace to the console, and leaves no top-level
 * window visible.
 */
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/startup.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace da {
namespace {

TEST(Startup, AFailedMainWindowIsReportedWithItsStackTraceAndEndsNormally)
{
    RecordingConsole console;
    const int status = run_application(console, []() -> DataAnalyzerApp* { throw std::runtime_error("no display"); });
    // A failure while building the window is expected to end with a normal status, not an error
    // code.
    EXPECT_EQ(status, 0);
    ASSERT_GE(console.lines().size(), 2) << "the line, then the stack trace";
    EXPECT_EQ(console.lines()[0], QStringLiteral("خطا در اجرای برنامه: no display"));
    const auto windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }))
        << "no window stays open";
}

} // namespace
} // namespace da
