/*
 * Checks the progress line through the callback it writes to. Each step redraws one line behind a
 * carriage return, and finish erases it with spaces as wide as the widest line drawn and ends
 * further output. Nothing is written when the line is disabled or before its delay has passed.
 */
#include "cli/progress_line.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace da {
namespace {

TEST(ProgressLine, RedrawsTheStepInPlaceAndErasesItAtTheEnd)
{
    QStringList written;
    {
        ProgressLine progress(true, std::chrono::milliseconds(0), [&](const QString& text) { written << text; });
        progress.step(QStringLiteral("drawing 12 charts"));
        progress.step(QStringLiteral("writing"));
        progress.finish();
        progress.step(QStringLiteral("after the end"));
    }
    ASSERT_GE(written.size(), 3);
    // The erase is the last text written, so a step after finish that wrote anything would make
    // this check fail.
    const QString erase = written.takeLast();
    qsizetype widest = 0;
    for (const QString& text : written) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("\rdata-analyzer: "))) << text.toStdString();
        EXPECT_FALSE(text.contains(u'\n'));
        // Minus the leading carriage return, which takes no column on screen.
        widest = std::max(widest, text.size() - 1);
    }
    EXPECT_TRUE(written.front().contains(QStringLiteral("drawing 12 charts")));
    EXPECT_TRUE(written.back().contains(QStringLiteral("writing")));
    EXPECT_EQ(erase, u'\r' + QString(widest, u' ') + u'\r') << "the widest line drawn is covered";
}

TEST(ProgressLine, WritesNothingWhenDisabledOrBeforeItsDelay)
{
    for (const bool enabled : {false, true}) {
        QStringList written;
        ProgressLine progress(enabled, enabled ? std::chrono::hours(1) : std::chrono::milliseconds(0),
                              [&](const QString& text) { written << text; });
        progress.step(QStringLiteral("reading"));
        progress.finish();
        EXPECT_TRUE(written.isEmpty()) << enabled;
    }
}

} // namespace
} // namespace da
