// What a screen reader finds and hears: the painted grid as a table of named entries with the line edit inside the
// entry it edits, the keyboard ending on that line edit; the results table cell by cell, with the keyboard there after
// a computation; the secondary windows as dialogs starting on their first control; the customisation window's
// labels and buttons; the chart figures as named, described stops of the Tab order.

#include "support/accessibility_probe.h"
#include "support/app_fixture.h"

#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <functional>

namespace da::testing {
namespace {

QString name_of(QAccessibleInterface* iface)
{
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

QString name_of(QObject* object)
{
    return name_of(QAccessible::queryAccessibleInterface(object));
}

class AccessibilityTest : public OutputAppTest
{
protected:
    void SetUp() override
    {
        OutputAppTest::SetUp();
        app->activateWindow();
        QApplication::setActiveWindow(app);
    }
    // Sends a key to whatever has the keyboard and lets queued work run, as the event loop would.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key(key), modifiers);
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    }
    // The last Focus event: what a screen reader takes as focused.
    static AccessibleEventRecord last_focus(const AccessibilityProbe& probe)
    {
        const auto focus = probe.focus_events();
        return focus.empty() ? AccessibleEventRecord{QAccessible::Focus, QAccessible::NoRole, {}, {}, {}}
                             : focus.back();
    }
    QAccessibleInterface* grid() const { return QAccessible::queryAccessibleInterface(app->frame()); }

    AccessibilityProbe probe;
};

TEST_F(AccessibilityTest, TheGridIsATableOfNamedEntriesWithTheEditorInsideItsEntry)
{
    set_entry_texts({QStringLiteral("12"), QString(), QStringLiteral("abc"), QStringLiteral("4")});
    QAccessibleInterface* table = grid();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("مقادیر"));
    ASSERT_EQ(table->childCount(), 10);
    ASSERT_TRUE(table->tableInterface());
    EXPECT_EQ(table->tableInterface()->columnCount(), 5);
    EXPECT_EQ(table->tableInterface()->rowCount(), 2);

    QAccessibleInterface* first = table->child(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role(), QAccessible::Cell);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("مقدار 1"));
    EXPECT_EQ(first->text(QAccessible::Value), QStringLiteral("12"));
    EXPECT_EQ(first->text(QAccessible::Description), QString());
    EXPECT_EQ(first->parent(), table);
    EXPECT_EQ(table->indexOfChild(first), 0);
    EXPECT_EQ(table->child(1)->text(QAccessible::Description), QStringLiteral("خالی"));
    EXPECT_EQ(table->tableInterface()->cellAt(1, 0), table->child(5)) << "row 2 starts at entry 6";
    EXPECT_EQ(table->child(5)->text(QAccessible::Name), QStringLiteral("مقدار 6"));
    ASSERT_TRUE(table->child(0)->textInterface());
    EXPECT_EQ(table->child(0)->textInterface()->text(0, 2), QStringLiteral("12"));

    // An entry the computation could not read says so, beside its amber frame; typing a number into it clears that
    // only at the next computation, as the frame does.
    app->calculate();
    EXPECT_EQ(table->child(2)->text(QAccessible::Description), QStringLiteral("خوانده نشد"));
    EXPECT_EQ(table->child(3)->text(QAccessible::Description), QString());

    // The line edit of the entry being edited is that entry's only child, and names itself after it.
    app->frame()->edit(app->entries().index_of(2));
    QLineEdit* editor = app->frame()->active_editor();
    ASSERT_TRUE(editor);
    QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(editor);
    QAccessibleInterface* cell = table->child(2);
    EXPECT_EQ(edit->role(), QAccessible::EditableText);
    EXPECT_EQ(edit->text(QAccessible::Name), QStringLiteral("مقدار 3"));
    EXPECT_EQ(edit->text(QAccessible::Value), QStringLiteral("abc"));
    EXPECT_EQ(edit->parent(), cell);
    ASSERT_EQ(cell->childCount(), 1);
    EXPECT_EQ(cell->child(0), edit);
    EXPECT_EQ(cell->indexOfChild(edit), 0);
    EXPECT_EQ(table->child(3)->childCount(), 0);

    // A screen reader's edit goes into the entry as typing does.
    ASSERT_TRUE(edit->editableTextInterface());
    edit->editableTextInterface()->replaceText(0, 3, QStringLiteral("7.5"));
    EXPECT_EQ(app->entries().text(2), QStringLiteral("7.5"));

    // A smaller grid: the cells that were asked for before go, the others are made afresh.
    app->create_entries(3);
    EXPECT_EQ(table->childCount(), 3);
    EXPECT_EQ(table->tableInterface()->rowCount(), 1);
    EXPECT_EQ(table->child(2)->text(QAccessible::Description), QStringLiteral("خالی"));
}

TEST_F(AccessibilityTest, TabShiftTabAndAClickEndWithTheEntryEditorFocused)
{
    struct Case
    {
        const char* how;
        std::function<void()> act;
        QString entry; // the name of the entry whose line edit is focused last
    };
    const Case cases[] = {
        {"Shift+Tab from the calculate button",
         [&] {
             app->calculate_button()->setFocus(Qt::OtherFocusReason);
             press(Qt::Key_Backtab, Qt::ShiftModifier);
         },
         QStringLiteral("مقدار 10")},
        {"Shift+Tab inside the grid", [&] { press(Qt::Key_Backtab, Qt::ShiftModifier); }, QStringLiteral("مقدار 9")},
        {"Tab inside the grid", [&] { press(Qt::Key_Tab); }, QStringLiteral("مقدار 10")},
        {"Tab into the grid from the menu side",
         [&] {
             app->calculate_button()->setFocus(Qt::OtherFocusReason);
             settle();
             app->frame()->setFocus(Qt::TabFocusReason);
             settle();
         },
         QStringLiteral("مقدار 1")},
        {"Enter", [&] { press(Qt::Key_Return); }, QStringLiteral("مقدار 2")},
        {"a click on entry 4",
         [&] {
             app->calculate_button()->setFocus(Qt::OtherFocusReason);
             settle();
             QTest::mouseClick(app->frame()->viewport(), Qt::LeftButton, {}, app->frame()->box_rect_of(3).center());
             settle();
         },
         QStringLiteral("مقدار 4")},
    };
    // The window's first activation (in SetUp) gave the keyboard to the first entry.
    settle();
    ASSERT_TRUE(app->frame()->active_editor());
    EXPECT_EQ(last_focus(probe).class_name, QStringLiteral("da::EntryEditor"));
    EXPECT_EQ(last_focus(probe).name, QStringLiteral("مقدار 1"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        probe.clear();
        c.act();
        QLineEdit* editor = app->frame()->active_editor();
        ASSERT_TRUE(editor);
        EXPECT_EQ(QApplication::focusWidget(), editor);
        const AccessibleEventRecord last = last_focus(probe);
        EXPECT_EQ(last.class_name, QStringLiteral("da::EntryEditor")) << "the grid or a cell was announced last";
        EXPECT_EQ(last.role, QAccessible::EditableText);
        EXPECT_EQ(last.name, c.entry);
    }

    // Typing goes into the focused entry; nothing takes the focus away from it.
    probe.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    settle();
    EXPECT_EQ(app->entries().text(3), QStringLiteral("5"));
    EXPECT_TRUE(probe.focus_events().empty());
}

TEST_F(AccessibilityTest, AfterAComputationTheKeyboardIsOnTheFirstResultAndArrowsReachEveryCell)
{
    for (auto& [name, selected] : app->analysis_options())
        selected = name == QStringLiteral("میانگین") || name == QStringLiteral("میانه");
    set_entry_texts({QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("3")});
    QTreeWidget* tree = app->result_tree();
    EXPECT_EQ(name_of(tree), QStringLiteral("نتایج آماری"));

    app->calculate_button()->setFocus(Qt::OtherFocusReason);
    settle();
    probe.clear();
    app->calculate();
    settle();
    EXPECT_EQ(QApplication::focusWidget(), tree);
    EXPECT_EQ(tree->currentIndex(), tree->model()->index(0, 0));
    AccessibleEventRecord last = last_focus(probe);
    EXPECT_EQ(last.role, QAccessible::TreeItem) << "a cell of the results table";
    EXPECT_EQ(last.name, QStringLiteral("میانگین"));
    // The read-status line ("1 entry did not read") is announced after the focus has moved.
    const auto& events = probe.events();
    const auto shown = std::find_if(events.rbegin(), events.rend(), [](const AccessibleEventRecord& e) {
        return e.type == QAccessible::ObjectShow && e.class_name == QStringLiteral("QLabel");
    });
    ASSERT_NE(shown, events.rend()) << "the read-status line was not announced";
    EXPECT_EQ(shown->name, app->read_status()->text());
    EXPECT_FALSE(shown->name.isEmpty());

    // Right and Left move through the four cells of the row, each announced.
    const QStringList cells = {tree->topLevelItem(0)->text(0), tree->topLevelItem(0)->text(1),
                               tree->topLevelItem(0)->text(2), tree->topLevelItem(0)->text(3)};
    EXPECT_EQ(cells[2], QStringLiteral("میانه"));
    for (int column = 1; column < 4; ++column) {
        probe.clear();
        press(Qt::Key_Right);
        EXPECT_EQ(tree->currentIndex().column(), column);
        EXPECT_EQ(last_focus(probe).name, cells[column]);
    }
    press(Qt::Key_Right);
    EXPECT_EQ(tree->currentIndex().column(), 3) << "Right stops at the last cell";
    probe.clear();
    press(Qt::Key_Left);
    EXPECT_EQ(tree->currentIndex().column(), 2);
    EXPECT_EQ(last_focus(probe).name, QStringLiteral("میانه"));
}

TEST_F(AccessibilityTest, SecondaryWindowsAreDialogsThatStartOnTheirFirstControl)
{
    struct Case
    {
        const char* command;
        WindowSlot& (DataAnalyzerApp::*slot)();
        QString title;
    };
    const Case cases[] = {
        {"open_analysis_selection_window", &DataAnalyzerApp::analysis_window,
         QStringLiteral("انتخاب تحلیل‌های آماری")},
        {"open_plot_customization_window", &DataAnalyzerApp::customization_window,
         QStringLiteral("شخصی‌سازی نمودارها")},
        {"open_plot_selection_window", &DataAnalyzerApp::plot_selection_window, QStringLiteral("انتخاب نمودارها")},
        {"open_word_export_window", &DataAnalyzerApp::word_export_window, QStringLiteral("انتخاب نمودارها برای Word")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        choose(QString::fromLatin1(c.command));
        WindowSlot& slot = (app.data()->*c.slot)();
        ASSERT_TRUE(window_exists(slot));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(slot.data());
        EXPECT_EQ(window->role(), QAccessible::Dialog);
        EXPECT_EQ(window->text(QAccessible::Name), c.title);

        // The first control in the order Tab goes, not a scrolling area.
        QWidget* first = slot->focusWidget();
        ASSERT_TRUE(first);
        EXPECT_TRUE(qobject_cast<QCheckBox*>(first) || qobject_cast<QComboBox*>(first))
            << first->metaObject()->className();
        EXPECT_FALSE(name_of(first).isEmpty());
        for (QScrollArea* area : slot->findChildren<QScrollArea*>())
            EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);

        // The rule stands: Esc closes the window and empties its slot.
        QApplication::setActiveWindow(slot.data());
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Escape);
        flush_deletions();
        EXPECT_FALSE(window_exists(slot));
    }
}

TEST_F(AccessibilityTest, ColourRowsAreLabelledAndTheirButtonsToldApart)
{
    choose(QStringLiteral("open_plot_customization_window"));
    QWidget* window = app->customization_window();
    ASSERT_TRUE(window);
    struct Row
    {
        const char* key;
        QString label;
        QString button;
    };
    const Row rows[] = {
        {"background_color", QStringLiteral("رنگ پس‌زمینه:"),
         QStringLiteral("انتخاب رنگ پس‌زمینه")},
        {"marker_color", QStringLiteral("رنگ مارکرها:"), QStringLiteral("انتخاب رنگ مارکرها")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        auto* combo = find_named<QComboBox>(window, QString::fromLatin1(row.key));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
        const auto labels = iface->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << "the combo box has no label relation";
        EXPECT_EQ(labels.front().first->text(QAccessible::Name), row.label);
        auto* button = find_named<QPushButton>(window, QStringLiteral("choose_") + QString::fromLatin1(row.key));
        EXPECT_EQ(name_of(button), row.button);
    }
    QStringList names;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        names << name_of(button);
    EXPECT_EQ(names.size(), 7);
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 7) << "buttons with the same name";
}

TEST_F(AccessibilityTest, ChartFiguresAreNamedDescribedStopsOfTheTabOrder)
{
    set_entry_texts({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("9")});
    show_charts({QStringLiteral("Histogram"), QStringLiteral("Boxplot")});
    ASSERT_EQ(app->plot_canvases().size(), 2u);
    QWidget* window = app->plot_window();
    for (const PlotCanvas& chart : app->plot_canvases()) {
        SCOPED_TRACE(chart.name.toStdString());
        QAccessibleInterface* figure = QAccessible::queryAccessibleInterface(chart.figure.data());
        EXPECT_EQ(figure->role(), QAccessible::Chart);
        EXPECT_EQ(figure->text(QAccessible::Name), chart.name);
        const QString description = figure->text(QAccessible::Description);
        EXPECT_TRUE(description.startsWith(QStringLiteral("4 مقدار؛ "))) << description.toStdString();
        EXPECT_EQ(chart.figure->toolTip(), description);
    }

    // Tab goes from the save button through the figures, in their order.
    QApplication::setActiveWindow(window);
    auto* save = find_named<QPushButton>(window, QStringLiteral("save_plots_to_word"));
    EXPECT_EQ(window->focusWidget(), save) << "the window starts on its first control";
    save->setFocus();
    settle();
    probe.clear();
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app->plot_canvases()[0].figure.data());
    EXPECT_EQ(last_focus(probe).name, QStringLiteral("Histogram"));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), app->plot_canvases()[1].figure.data());
    EXPECT_EQ(last_focus(probe).name, QStringLiteral("Boxplot"));
}

} // namespace
} // namespace da::testing
