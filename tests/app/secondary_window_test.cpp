#include "support/app_fixture.h"

#include "reports/temp_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace da::testing {
namespace {

// A plain secondary window of the tests' own, opened and closed by the shared rule.
class SecondaryWindowTest : public AppTest
{
protected:
    void open(WindowSlot& slot, const QString& title, int* builds = nullptr)
    {
        if (rule.focus_if_open(slot)) return;
        SecondaryWindow* window = rule.create(slot, title, QSize(400, 500), [this, &slot] { rule.close(slot); });
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(new QCheckBox(QStringLiteral("box"), window));
        if (builds) ++*builds;
        window->show();
    }

    // True when a mouse press on `widget` reaches it.
    static bool takes_mouse(QWidget* widget)
    {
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
        QApplication::sendEvent(widget, &press);
        widget->removeEventFilter(&probe);
        return probe.seen;
    }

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
    QPointer<SecondaryWindow> old = first.data();
    old->close(); // the window manager's close button
    EXPECT_FALSE(window_exists(first));
    flush_deletions();
    EXPECT_TRUE(old.isNull());
    open(first, QStringLiteral("first"), &builds);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(first->findChild<QCheckBox*>()->isChecked());
}

TEST_F(SecondaryWindowTest, TheGrabIsNotStacked)
{
    open(first, QStringLiteral("first"));
    EXPECT_FALSE(takes_mouse(app->calculate_button())) << "the main window takes no input under the grab";
    EXPECT_TRUE(takes_mouse(first->findChild<QCheckBox*>()));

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
    open(app->analysis_window, QStringLiteral("a"));
    open(app->plot_window, QStringLiteral("b"));
    QPointer<SecondaryWindow> a = app->analysis_window.data();
    QPointer<SecondaryWindow> b = app->plot_window.data();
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

} // namespace
} // namespace da::testing
