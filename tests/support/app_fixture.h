#pragma once

// A main window driven headless: scripted prompts, a recording console, helpers to type into entries.

#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "support/find_named.h"
#include "support/scripted_prompts.h"

#include <QAction>

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace da::testing {

class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = new DataAnalyzerApp(prompts, console);
        app->show();
    }
    void TearDown() override
    {
        delete app.data();
        flush_deletions();
    }

    // Runs the deletions that windows schedule for themselves when they close.
    static void flush_deletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Lets the event loop run until `condition` holds or a few seconds pass; returns the condition.
    template <typename Condition> static bool wait_until(Condition condition)
    {
        for (int i = 0; i < 500 && !condition(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents();
        }
        return condition();
    }

    // Chooses the menu item of the main window named after its command, e.g. "save_data".
    void choose(const QString& command)
    {
        if (QAction* item = find_named<QAction>(app.data(), command)) item->trigger();
    }

    // Puts texts into the first entries, as typing would leave them.
    void set_entry_texts(const QStringList& texts);

    ScriptedPrompts prompts;
    RecordingConsole console;
    QPointer<DataAnalyzerApp> app;
};

// A main window whose commands write files: report pictures go to a temporary folder of the test's own, and the
// files chosen in save dialogs to another.
class OutputAppTest : public AppTest
{
protected:
    void SetUp() override;

    QString out(const QString& name) const { return out_dir.filePath(name); }
    bool temp_dir_is_empty() const;
    // Ticks the named charts in the selection window and shows them in the chart window.
    void show_charts(const QStringList& names);
    void open_word_export() { choose(QStringLiteral("open_word_export_window")); }

    QTemporaryDir temp_dir;
    QTemporaryDir out_dir;
};

} // namespace da::testing
