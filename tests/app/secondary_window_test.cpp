/*
 * Tests the shared secondary-window rule, SecondaryWindows, and the input grab that comes with it,
 * using a small window with one check box. open either focuses the window already in a slot or
 * creates one through the rule, parented to the main window. The close callback hands the slot
 * back to the rule, and the optional counter shows whether a new window was built. takes_mouse
 * sends a synthetic press and reports whether it got past the grab, which is how the tests tell
 * which window holds input. rule starts with nullptr and is rebuilt with the app in SetUp, once
 * AppTest::SetUp has run.
 */
#include "support/app_fixture.h"

#include "reports/temp_files.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace da::testing {
namespace {

// A plain secondary window of the tests' own, opened and closed by the shared rule.
class SecondaryWindowTest : public AppTest
{
protected:
    void open(WindowSlot& slot, const QString& title, int* builds = nullptr)
    {
        // An open window is only focused; returning here keeps its widgets and their state, which
        // the first test checks through the build count and the ticked box.
        if (rule.focus_if_open(slot)) return;
        // The callback passes the slot back to the rule, so a close empties the slot; the window
        // size is 400 by 500.
        SecondaryWindow* window = rule.create(slot, title, QSize(400, 500), [this, &slot] { rule.close(slot); });
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(new QCheckBox(QStringLiteral("box"), window));
        if (builds) ++*builds;
        window->show();
    }

    // True when a mouse press on `widget` reaches it.
    static bool takes_mouse(QWidget* widget)
    {
        // The press is at local (1, 1), with its matching global point, and starts unaccepted.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        press.setAccepted(false);
        struct Probe : QObject
        {
            bool seen = false;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::MouseButtonPress) seen = true;
                return false;
            }
        } probe;
        // Filters run in reverse order of installation: this probe sees the event only if the grab lets it by.
        widget->installEventFilter(&probe);
        // sendEvent delivers the event at once, so probe.seen is final when this call returns.
        QApplication::sendEvent(widget, &press);
        // The probe lives on the stack, so it must be removed before it goes out of scope, or the
        // widget would keep a dangling filter.
        widget->removeEventFilter(&probe);
        return probe.seen;
    }

    // Holds nullptr until SetUp replaces it with a rule bound to the app.
    SecondaryWindows rule{nullptr};
    WindowSlot first;
    WindowSlot second;

    void SetUp() override
    {
        AppTest::SetUp();
        rule = SecondaryWindows(app);
    }
};

TEST_F(SecondaryWindowTest, OpeningAnOpenWindowFocusesItWithoutRebuilding)
{
    int builds = 0;
    open(first, QStringLiteral("first"), &builds);
    ASSERT_TRUE(window_exists(first));
    auto* box = first->findChild<QCheckBox*>();
    box->setChecked(true);
    // The pointer is kept to check that the second open gives back the same object.
    SecondaryWindow* window = first;
    open(first, QStringLiteral("first"), &builds);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(first.data(), window);
    EXPECT_TRUE(first->findChild<QCheckBox*>()->isChecked());
    EXPECT_EQ(window->parentWidget(), app.data()) << "owned by and transient for the main window";
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->size(), QSize(400, 500));
}

TEST_F(SecondaryWindowTest, CloseButtonDestroysTheWindowAndTheNextOpeningIsFresh)
{
    int builds = 0;
    open(first, QStringLiteral("first"), &builds);
    first->findChild<QCheckBox*>()->setChecked(true);
    // A QPointer turns null once the widget is deleted, which is how the test sees that the old
    // window was destroyed.
    QPointer<SecondaryWindow> old = first.data();
    old->close(); // the window manager's close button
    // The slot is already empty right after close, before pending deletions are flushed.
    EXPECT_FALSE(window_exists(first));
    flush_deletions();
    EXPECT_TRUE(old.isNull());
    // A fresh build: the count rises to 2 and the box is unticked again.
    open(first, QStringLiteral("first"), &builds);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(first->findChild<QCheckBox*>()->isChecked());
}

TEST_F(SecondaryWindowTest, TheGrabIsNotStacked)
{
    open(first, QStringLiteral("first"));
    EXPECT_FALSE(takes_mouse(app->calculate_button())) << "the main window takes no input under the grab";
    EXPECT_TRUE(takes_mouse(first->findChild<QCheckBox*>()));

    // Opening a second window moves the grab to it instead of stacking it on top of the first.
    open(second, QStringLiteral("second"));
    EXPECT_FALSE(takes_mouse(first->findChild<QCheckBox*>())) << "the newer window took the grab";
    EXPECT_TRUE(takes_mouse(second->findChild<QCheckBox*>()));

    second->close();
    flush_deletions();
    // The grab does not return to the first window: everyone takes input again.
    EXPECT_TRUE(takes_mouse(app->calculate_button()));
    EXPECT_TRUE(takes_mouse(first->findChild<QCheckBox*>()));
    EXPECT_TRUE(window_exists(first));
}

TEST_F(SecondaryWindowTest, ShutdownDestroysOpenWindowsAndDeletesPendingTemporaryFiles)
{
    open(app->analysis_window(), QStringLiteral("a"));
    open(app->plot_window(), QStringLiteral("b"));
    QPointer<SecondaryWindow> a = app->analysis_window().data();
    QPointer<SecondaryWindow> b = app->plot_window().data();
    // The file is registered in the app's temporary-file list, which shutdown must empty.
    const QString temp = app->create_temp_file();
    ASSERT_TRUE(QFile::exists(temp));

    app->close(); // the main window's close button runs the orderly shutdown
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_TRUE(app->temp_files().paths().isEmpty());
    EXPECT_FALSE(app->isVisible());
    flush_deletions();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(app.isNull()) << "the main window is destroyed";
    EXPECT_TRUE(console.lines().isEmpty());
}

TEST_F(SecondaryWindowTest, TheGrabHoldsForEveryKindOfInput)
{
    open(first, QStringLiteral("first"));
    // The main window's entry grid viewport stands outside the window that holds the grab.
    QWidget* outside = app->frame()->viewport();
    QWidget* inside = first->findChild<QCheckBox*>();
    const QPointF at(1, 1);
    QMimeData dropped;
    dropped.setText(QStringLiteral("44"));
    // The primary pointing device serves as the tablet event's device.
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    std::vector<std::unique_ptr<QEvent>> events;
    events.push_back(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3")));
    events.push_back(std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                                                   Qt::NoModifier));
    events.push_back(std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                   Qt::NoScrollPhase, false));
    events.push_back(std::make_unique<QTouchEvent>(QEvent::TouchBegin));
    events.push_back(std::make_unique<QTabletEvent>(QEvent::TabletPress, pen, at, at, 0.5, 0.f, 0.f, 0.f, 0.0, 0.f,
                                                    Qt::NoModifier, Qt::LeftButton, Qt::LeftButton));
    auto committed = std::make_unique<QInputMethodEvent>();
    committed->setCommitString(QStringLiteral("\u06f3")); // Persian digit three
    events.push_back(std::move(committed));
    events.push_back(
        std::make_unique<QDragEnterEvent>(QPoint(1, 1), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier));
    events.push_back(std::make_unique<QDropEvent>(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier));
    events.push_back(std::make_unique<QShortcutEvent>(QKeySequence(QStringLiteral("Ctrl+V")), 0));
    // Each event goes straight to the grab's filter, where true means it is held back; the same
    // object is used both outside and inside the holder. SCOPED_TRACE labels any failure with the
    // event type's number.
    for (const auto& event : events) {
        SCOPED_TRACE(static_cast<int>(event->type()));
        EXPECT_TRUE(InputGrab::instance().eventFilter(outside, event.get())) << "input outside the holder is held back";
        EXPECT_FALSE(InputGrab::instance().eventFilter(inside, event.get())) << "the holder's own input goes through";
    }
}

TEST_F(SecondaryWindowTest, ADropOrACommittedCharacterDoesNotReachTheMainWindowUnderTheGrab)
{
    EntryGridView* grid = app->frame();
    // Clicking the first box opens its editor, so the events below reach a live editor.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->box_rect_of(0).center());
    QLineEdit* editor = grid->active_editor();
    ASSERT_NE(editor, nullptr);
    open(first, QStringLiteral("first"));
    // Neither the committed digit nor the dropped "44" may land in entry 0 or in the editor while
    // another window holds the grab.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u06f3"));
    QApplication::sendEvent(editor, &committed);
    QMimeData dropped;
    dropped.setText(QStringLiteral("44"));
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &drop);
    EXPECT_EQ(app->entries().text(0), QString());
    EXPECT_EQ(editor->text(), QString());
}

TEST_F(SecondaryWindowTest, TheMainWindowsShortcutsWaitWhileAnotherWindowHoldsTheGrab)
{
    set_entry_texts({QStringLiteral("1"), QStringLiteral("2")});
    choose(QStringLiteral("clear_all_cells")); // an undoable step
    open(first, QStringLiteral("first"));
    // A click on the main window makes it the active one, as a window manager does; its keys must still wait.
    QApplication::setActiveWindow(app);
    QTest::keyClick(app.data(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app->entries().text(0), QString()) << "Ctrl+Z reached the main window's undo under the grab";
    // Once the first window is destroyed and deletions are flushed, the same Ctrl+Z undoes the
    // clear and entry 0 holds 1 again.
    first->destroy();
    flush_deletions();
    QApplication::setActiveWindow(app);
    QTest::keyClick(app.data(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app->entries().text(0), QStringLiteral("1")) << "without the grab the shortcut works";
}

} // namespace
} // namespace da::testing
