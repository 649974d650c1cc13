// The keyboard as in any form: Tab and Enter through the entries and on to the buttons, Esc and Enter in the
// secondary windows.

#include "support/app_fixture.h"

#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace da::testing {
namespace {

class KeyboardTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        app->activateWindow();
        QApplication::setActiveWindow(app);
    }
    // The entry being edited, by its position; -1 when no entry has the keyboard.
    qsizetype editing() const
    {
        QLineEdit* editor = app->frame()->active_editor();
        if (!editor || !editor->hasFocus()) return -1;
        return app->entries().position_of(app->frame()->currentIndex());
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
};

TEST_F(KeyboardTest, EnterAndTabMoveThroughTheEntriesAndOnToTheButtons)
{
    app->frame()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(wait_until([&] { return editing() == 0; }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1.5"));
    press(Qt::Key_Return);
    EXPECT_EQ(editing(), 1) << "Enter moves to the next entry";
    EXPECT_EQ(app->entries().text(0), QStringLiteral("1.5"));
    press(Qt::Key_Enter);
    EXPECT_EQ(editing(), 2);
    for (int i = 2; i < 9; ++i)
        press(Qt::Key_Tab);
    EXPECT_EQ(editing(), 9);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app->calculate_button()) << "Tab from the last entry reaches the buttons";
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app->plot_button());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editing(), 9) << "Shift+Tab comes back to the last entry";
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editing(), 8);
}

TEST_F(KeyboardTest, EscClosesASecondaryWindowAndEnterPressesItsMainButton)
{
    struct Case
    {
        const char* command;
        WindowSlot& (DataAnalyzerApp::*slot)();
        const char* main_button;
    };
    const Case cases[] = {
        {"open_analysis_selection_window", &DataAnalyzerApp::analysis_window, nullptr},
        {"open_plot_customization_window", &DataAnalyzerApp::customization_window, "apply_plot_customizations"},
        {"open_plot_selection_window", &DataAnalyzerApp::plot_selection_window, "show_selected_plots"},
        {"open_word_export_window", &DataAnalyzerApp::word_export_window, "save_selected_plots_to_word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        choose(QString::fromLatin1(c.command));
        WindowSlot& slot = (app.data()->*c.slot)();
        ASSERT_TRUE(window_exists(slot));
        QPushButton* default_button = nullptr;
        for (QPushButton* button : slot->findChildren<QPushButton*>())
            if (button->isDefault()) default_button = button;
        ASSERT_TRUE(default_button) << "the window has a default button";
        if (c.main_button) EXPECT_EQ(default_button->objectName(), QString::fromLatin1(c.main_button));
        QTest::keyClick(slot.data(), Qt::Key_Escape);
        EXPECT_FALSE(window_exists(slot)) << "Esc closes the window";
        flush_deletions();
    }

    // Enter in the selection window with nothing ticked presses its button: the warning about ticking.
    choose(QStringLiteral("open_plot_selection_window"));
    prompts.clear();
    QTest::keyClick(app->plot_selection_window().data(), Qt::Key_Return);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, QStringLiteral("لطفاً حداقل یک نمودار انتخاب کنید."));
}

} // namespace
} // namespace da::testing
