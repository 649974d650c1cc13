// The keyboard as in any form: Tab and Enter through the entries and on to the buttons, Esc and Enter in the
// secondary windows, F10 to the menu bar, the command keys; and the wheel, which changes only a focused combo box.

#include "support/app_fixture.h"

#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

namespace da::testing {
namespace {

// Fixture for the keyboard tests: it starts with the main window active and adds helpers that read
// which entry is being edited and send keys where a user's keys would land.
class KeyboardTest : public AppTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, so the window exists before it is activated.
        AppTest::SetUp();
        app->activateWindow();
        // The window is activated both through the widget and through the application. Qt makes a
        // widget the application's focus widget only inside the active window, so without this the
        // later setFocus calls and hasFocus checks would fail.
        QApplication::setActiveWindow(app);
    }
    // The entry being edited, by its position; -1 when no entry has the keyboard.
    qsizetype editing() const
    {
        // There is no editor between edits, and the editor loses focus when Tab moves on to the
        // buttons; both cases give -1.
        QLineEdit* editor = app->frame()->active_editor();
        if (!editor || !editor->hasFocus()) return -1;
        // The grid's current index is turned into an entry position by the model, so the result
        // counts entries, not rows or columns.
        return app->entries().position_of(app->frame()->currentIndex());
    }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // An open drop-down menu takes the keys, as it does on a display.
        QWidget* target = QApplication::activePopupWidget();
        // Without a popup, the key goes to the focus widget. ASSERT_TRUE here only returns from
        // press, so a missing target fails the test without stopping it.
        if (!target) target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        // Pending events are processed so that moves of focus and the editors they open have
        // happened before the caller checks them.
        QCoreApplication::processEvents();
    }
};

TEST_F(KeyboardTest, EnterAndTabMoveThroughTheEntriesAndOnToTheButtons)
{
    // A Tab-reason focus on the grid is expected to open the editor on entry 0. Since that editor
    // may not exist yet, the check polls with wait_until instead of testing once.
    app->frame()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(wait_until([&] { return editing() == 0; }));
    // The characters go to the editor of entry 0, which has the focus.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1.5"));
    // Return commits the typed text to the model and moves the editor to the next entry.
    press(Qt::Key_Return);
    EXPECT_EQ(editing(), 1) << "Enter moves to the next entry";
    EXPECT_EQ(app->entries().text(0), QStringLiteral("1.5"));
    // The keypad Enter key must behave like Return.
    press(Qt::Key_Enter);
    EXPECT_EQ(editing(), 2);
    // Seven Tabs move the editor from entry 2 through to entry 9, the last of the ten entries the
    // grid starts with.
    for (int i = 2; i < 9; ++i)
        press(Qt::Key_Tab);
    EXPECT_EQ(editing(), 9);
    // One more Tab leaves the grid for the calculate button, and the next one reaches the plot
    // button.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app->calculate_button()) << "Tab from the last entry reaches the buttons";
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app->plot_button());
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier. Two of them from the plot
    // button pass the calculate button and land on entry 9.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editing(), 9) << "Shift+Tab comes back to the last entry";
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editing(), 8);
}

TEST_F(KeyboardTest, EscClosesASecondaryWindowAndEnterPressesItsMainButton)
{
    // Each case names a menu command, a member function that returns the window's slot, and the
    // object name the default button must have; a null name checks only that a default button
    // exists.
    struct Case
    {
        const char* command;
        WindowSlot& (DataAnalyzerApp::*slot)();
        const char* main_button;
    };
    // The analysis window has no expected name, so only the existence of its default button is
    // checked.
    const Case cases[] = {
        {"open_analysis_selection_window", &DataAnalyzerApp::analysis_window, nullptr},
        {"open_plot_customization_window", &DataAnalyzerApp::customization_window, "apply_plot_customizations"},
        {"open_plot_selection_window", &DataAnalyzerApp::plot_selection_window, "show_selected_plots"},
        {"open_word_export_window", &DataAnalyzerApp::word_export_window, "save_selected_plots_to_word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        choose(QString::fromLatin1(c.command));
        // The member pointer is called on the raw application pointer to reach the slot of this
        // case's window.
        WindowSlot& slot = (app.data()->*c.slot)();
        ASSERT_TRUE(window_exists(slot));
        QPushButton* default_button = nullptr;
        for (QPushButton* button : slot->findChildren<QPushButton*>())
            if (button->isDefault()) default_button = button;
        ASSERT_TRUE(default_button) << "the window has a default button";
        if (c.main_button) EXPECT_EQ(default_button->objectName(), QString::fromLatin1(c.main_button));
        // Esc is sent to the window itself, not to any child widget.
        QTest::keyClick(slot.data(), Qt::Key_Escape);
        EXPECT_FALSE(window_exists(slot)) << "Esc closes the window";
        // Pending deletions are run so the closed window is gone before the next case opens
        // another.
        flush_deletions();
    }

    // Enter in the selection window with nothing ticked presses its button: the warning about ticking.
    choose(QStringLiteral("open_plot_selection_window"));
    // Cleared after opening, so that only the message raised by this Return is counted.
    prompts.clear();
    // Return goes to the window, which passes it to its default button, show_selected_plots; with
    // no plot ticked, exactly one message is expected.
    QTest::keyClick(app->plot_selection_window().data(), Qt::Key_Return);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].text, QStringLiteral("لطفاً حداقل یک نمودار انتخاب کنید."));
}

TEST_F(KeyboardTest, F10ReachesTheMenuBarWhoseItemsTheArrowsAndEnterRun)
{
    // The focus starts on a button so that the test can later check that Esc gives the focus back
    // to it.
    app->calculate_button()->setFocus();
    // F10 moves the focus to the menu bar and lights its first action, the project drop-down,
    // without opening it.
    press(Qt::Key_F10);
    QMenuBar* bar = app->menuBar();
    QMenu* project = app->project_menu();
    EXPECT_EQ(QApplication::focusWidget(), bar);
    EXPECT_EQ(bar->activeAction(), project->menuAction()) << "the drop-down menu comes first";
    EXPECT_FALSE(project->isVisible()) << "lit, not yet open";
    // Right steps through the bar's actions in their order: first add_entries, then
    // open_analysis_selection_window.
    press(Qt::Key_Right);
    ASSERT_TRUE(bar->activeAction());
    EXPECT_EQ(bar->activeAction()->objectName(), QStringLiteral("add_entries"));
    press(Qt::Key_Right);
    EXPECT_EQ(bar->activeAction()->objectName(), QStringLiteral("open_analysis_selection_window"));
    // Esc leaves the bar, clears the lit action and gives the focus back to the widget that had
    // it.
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), app->calculate_button()) << "Esc gives the keyboard back";
    EXPECT_EQ(bar->activeAction(), nullptr);

    press(Qt::Key_F10);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    // Two Rights from the project drop-down light open_analysis_selection_window, and Return
    // triggers it.
    press(Qt::Key_Return);
    EXPECT_TRUE(window_exists(app->analysis_window())) << "Enter runs the lit item";
    // The analysis window is closed and deleted so the next part starts from the main window
    // alone.
    app->close_analysis_window();
    flush_deletions();

    // Down opens the drop-down menu with its first item lit; Esc closes it back to its item, Enter runs an item.
    QApplication::setActiveWindow(app);
    // Reactivating the main window and refocusing the button makes F10 go to this window's menu
    // bar again.
    app->calculate_button()->setFocus();
    press(Qt::Key_F10);
    press(Qt::Key_Down);
    ASSERT_TRUE(project->isVisible());
    ASSERT_TRUE(project->activeAction());
    EXPECT_EQ(project->activeAction()->objectName(), QStringLiteral("open_data_set_window"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(project->isVisible());
    EXPECT_EQ(bar->activeAction(), project->menuAction());
    press(Qt::Key_Right);
    EXPECT_EQ(bar->activeAction()->objectName(), QStringLiteral("add_entries"));
    // Left from add_entries comes back to the project drop-down, which stays closed until Return
    // opens it.
    press(Qt::Key_Left);
    EXPECT_EQ(bar->activeAction(), project->menuAction());
    EXPECT_FALSE(project->isVisible());
    press(Qt::Key_Return);
    ASSERT_TRUE(project->isVisible());
    // The second Return runs the lit first item, open_data_set_window. That closes the drop-down
    // and leaves no action lit on the bar.
    press(Qt::Key_Return);
    EXPECT_FALSE(project->isVisible());
    EXPECT_TRUE(window_exists(app->data_set_window()));
    EXPECT_EQ(bar->activeAction(), nullptr);
}

TEST_F(KeyboardTest, CommandKeysRunTheirCommandsUnlessASecondaryWindowHoldsTheGrab)
{
    struct Case
    {
        // The key sequence the test sends.
        QKeySequence keys;
        // Object name of the action the key sequence should run.
        const char* command;
    };
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), "load_data"},
        {QKeySequence(Qt::CTRL | Qt::Key_S), "save_data"},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), "open_analysis_selection_window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto* action = find_named<QAction>(app.data(), QString::fromLatin1(c.command));
        // Only the two file commands must show their key sequence on their menu action; the
        // analysis command is exempt from that check.
        EXPECT_TRUE(c.command == std::string("open_analysis_selection_window") || action->shortcut() == c.keys)
            << "the menu item shows its key";
        prompts.clear();
        prompts.answer(std::nullopt); // the dialog of a file command is cancelled
        // With the main window active and the grid focused, the keys must still reach the window's
        // command shortcuts from inside the grid.
        QApplication::setActiveWindow(app);
        app->frame()->setFocus(Qt::TabFocusReason);
        QTest::keySequence(app.data(), c.keys);
        QCoreApplication::processEvents();
        // A file command shows up as a recorded prompt call, while Ctrl+Return shows up as an open
        // analysis window.
        const bool dialog = !prompts.calls().empty();
        EXPECT_TRUE(dialog || window_exists(app->analysis_window()));
        // close_analysis_window is also called after the file commands, which never opened the
        // window.
        app->close_analysis_window();
        flush_deletions();
    }

    // While the plot selection window holds the grab, none of them reaches the main window.
    choose(QStringLiteral("open_plot_selection_window"));
    // Cleared after the selection window opens, so any prompt recorded afterwards would come from
    // the keys.
    prompts.clear();
    for (const Case& c : cases)
        QTest::keySequence(app.data(), c.keys);
    QCoreApplication::processEvents();
    EXPECT_TRUE(prompts.calls().empty());
    EXPECT_FALSE(window_exists(app->analysis_window()));
}

TEST_F(KeyboardTest, EnterAndSpacePressTheFocusedButtonInEveryWindow)
{
    // Return, keypad Enter and Space must each press the focused button.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        QApplication::setActiveWindow(app);
        app->calculate_button()->setFocus();
        // The key is sent straight to the focused calculate button, which opens the analysis
        // window.
        QTest::keyClick(app->calculate_button(), Qt::Key(key));
        QCoreApplication::processEvents();
        ASSERT_TRUE(window_exists(app->analysis_window())) << "the main window's button";
        // In the window: the focused cancel button, not the default confirm button.
        auto* cancel = find_named<QPushButton>(app->analysis_window(), QStringLiteral("close_analysis_window"));
        ASSERT_TRUE(cancel);
        // The analysis window is activated first so that setFocus takes effect and the key presses
        // the cancel button rather than the window's default button.
        QApplication::setActiveWindow(app->analysis_window());
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key(key));
        QCoreApplication::processEvents();
        EXPECT_FALSE(window_exists(app->analysis_window()));
        // An empty result tree shows that the confirm button did not run.
        EXPECT_TRUE(app->result_tree()->topLevelItemCount() == 0) << "nothing was computed";
        flush_deletions();
    }
}

TEST_F(KeyboardTest, EnterInTheColumnWindowImports)
{
    // The queued answer fills the file dialog. This two-sheet spreadsheet leads to the column
    // choice window instead of a direct import.
    prompts.answer(QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/two_sheets.ods"));
    choose(QStringLiteral("load_data"));
    ASSERT_TRUE(window_exists(app->column_choice_window()));
    auto* column = find_named<QComboBox>(app->column_choice_window(), QStringLiteral("column_choice"));
    column->setFocus();
    // Return in the focused combo box accepts the window. It closes, and entry 0 receives 10.0
    // from the chosen column.
    QTest::keyClick(column, Qt::Key_Return);
    // Pending deletions are run so the closed window no longer exists when it is checked.
    flush_deletions();
    EXPECT_FALSE(window_exists(app->column_choice_window()));
    EXPECT_EQ(app->entries().text(0), QStringLiteral("10.0"));
}

TEST_F(KeyboardTest, TheWheelChangesAComboBoxOnlyWhenItHasTheKeyboard)
{
    choose(QStringLiteral("open_plot_customization_window"));
    auto* combo = find_named<QComboBox>(app->customization_window(), QStringLiteral("grid_color"));
    ASSERT_TRUE(combo);
    // StrongFocus lets Tab and clicks give the combo box focus, but not the wheel.
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus) << "the wheel does not give it the keyboard";
    const auto turn = [&] {
        const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
        // A delta of -120 is one notch of the wheel towards the user, since Qt counts 120 per
        // notch. It is aimed at the middle of the combo box.
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent hands the event straight to the combo box, without delivery by screen
        // position.
        QCoreApplication::sendEvent(combo, &wheel);
    };
    const QString before = combo->currentText();
    QApplication::setActiveWindow(app->customization_window());
    // The window holds the focus, but the combo box does not, so this first notch must leave the
    // text unchanged.
    app->customization_window()->setFocus();
    turn();
    EXPECT_EQ(combo->currentText(), before);
    // Once the combo box holds the focus, the same notch changes its selection.
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    turn();
    EXPECT_NE(combo->currentText(), before);
}

} // namespace
} // namespace da::testing
