// A seeded random walk through the real widgets: clicks on entries, typing (refused characters included), keys,
// pastes, undo and redo, menu items, buttons and check boxes of the secondary windows, their close buttons, and
// saves and loads to good and bad places. After every action it checks that no entry text changed except by
// that action, that the secondary-window rule holds, and that a save either reads back or left the old file
// exactly as it was.
//
// The seed is fixed; DA_MONKEY_SEED picks another, DA_MONKEY_ACTIONS and DA_MONKEY_SECONDS bound the walk (by
// default a few thousand actions, never more than ninety seconds).

#include "support/app_fixture.h"

#include "app/data_set_commands.h"
#include "app/secondary_window.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <optional>
#include <random>
#include <set>

namespace da::testing {
namespace {

// Reads an integer from the environment. A variable that is unset or does not parse as an integer
// gives the fallback, so DA_MONKEY_ACTIONS=abc still walks 3000 actions, while DA_MONKEY_ACTIONS=0
// parses and gives zero.
int environment_number(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Fingerprints the whole grid as one SHA-1 digest of every entry text in order, so that two grids
// compare, and can be stored in a set, without keeping their texts.
QByteArray grid_state(const EntryModel& entries)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& text : entries.texts()) {
        // Hashes the raw UTF-16 code units, two bytes each, with no encoding step in between. The
        // separator after each text keeps ["ab", ""] and ["a", "b"] apart, since both would
        // otherwise feed the same bytes.
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
        hash.addData(QByteArrayView("\0\1", 2));
    }
    return hash.result();
}

// Gives nullopt for anything that is not a regular file opening for reading: a missing path, a
// folder or a path under a file. An empty file gives an empty but present array, so "absent before
// and absent after" compares equal in check_save.
std::optional<QByteArray> file_bytes(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// The offscreen platform says for every window that it cannot do what a window manager would; thousands of
// such lines would bury a failure.
QtMessageHandler previous_handler = nullptr;

// Drops only messages that begin with that phrase. Everything else goes to the handler that was
// installed before, or is printed formatted to stderr when there was none.
void quiet_platform_notes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (previous_handler)
        previous_handler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Holds the walk's state: the random engine, the data files, the fingerprints of every grid seen
// so far and the counters. Each action method drives real widgets and returns an Allowed
// describing how the grid may now differ; the test body then checks the grid against it.
class MonkeyTest : public AppTest
{
protected:
    void SetUp() override
    {
        // Installed before the fixture's own SetUp so that notes raised while the main window is
        // made are filtered too; TearDown restores it only after the fixture is gone.
        previous_handler = qInstallMessageHandler(quiet_platform_notes);
        AppTest::SetUp();
        app->resize(900, 700);
        app->activateWindow();
        QApplication::setActiveWindow(app);
        ASSERT_TRUE(dir.isValid());
        make_data_files();
        // The starting grid counts as seen, so an undo that returns to it passes check_texts.
        seen_states.insert(grid_state(app->entries()));
    }
    void TearDown() override
    {
        AppTest::TearDown();
        qInstallMessageHandler(previous_handler);
    }

    // Data files made without our writer: good arrays of several sizes and files the load must refuse.
    void make_data_files()
    {
        // Values lie between -1e6 and 1e6. Where i % 3 is non-zero they are rounded to two
        // decimals; i = 0, 3, 6 … keep full precision, so each file mixes short and long numbers.
        std::uniform_real_distribution<double> value(-1e6, 1e6);
        // Size 0 writes "[]", a valid but empty array.
        for (int size : {0, 1, 7, 30, 120}) {
            QJsonArray array;
            for (int i = 0; i < size; ++i)
                array.append(i % 3 ? std::round(value(random) * 100) / 100 : value(random));
            const QString path = dir.filePath(QStringLiteral("good_%1.json").arg(size));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
            good_files.push_back(path);
        }
        // Four files a load must refuse: an array cut off midway, an object, an array holding a
        // string, and zero bytes.
        const std::pair<const char*, QByteArray> bad[] = {{"truncated.json", "[1, 2,"},
                                                          {"object.json", "{\"a\": 1}"},
                                                          {"text.json", "[\"x\", 1]"},
                                                          {"empty.json", ""}};
        for (const auto& [name, bytes] : bad) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            bad_files.push_back(file.fileName());
        }
        // The folder serves both as a load target that is not a file and as a save target that is
        // a directory.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    }

    // A place to save to: an existing or a new file in the test folder, or one that cannot be written.
    QString save_target(const QString& suffix)
    {
        // Cases 0 to 2, half of the draws, cannot be written: the parent folder is missing, the
        // path is a folder, or the parent is a regular file. The other half go to out0 to out2, so
        // later saves often replace an earlier output.
        switch (pick(6)) {
        case 0:
            return dir.filePath(QStringLiteral("missing/out") + suffix);
        case 1:
            return dir.filePath(QStringLiteral("folder"));
        case 2:
            return dir.filePath(QStringLiteral("good_7.json/out") + suffix);
        default:
            return dir.filePath(QStringLiteral("out%1").arg(pick(3)) + suffix);
        }
    }

    // Uniform over 0 to n - 1; n must be at least one.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    // Needs a non-empty vector, and returns a reference into it.
    template <typename T> const T& pick_from(const std::vector<T>& items) { return items[pick(int(items.size()))]; }

    // The entry being edited, or -1.
    qsizetype editing() const
    {
        // Only while the frame has an open editor does its current index name an entry; its
        // position in the entry model is the answer.
        QLineEdit* editor = app->frame()->active_editor();
        if (!editor) return -1;
        return app->entries().position_of(app->frame()->currentIndex());
    }
    // True while any window holds the input grab. Actions then expect their input to be held back
    // from the grid.
    bool grabbed() const { return InputGrab::instance().holder() != nullptr; }
    std::size_t error_boxes() const
    {
        return std::count_if(prompts.calls().begin(), prompts.calls().end(), [](const PromptCall& call) {
            return call.kind == PromptCall::Kind::Message && call.message_kind == MessageKind::Error;
        });
    }
    // Three rounds, because handling one event may post others or schedule deletions that only a
    // later round carries out; the checks run after all of them.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            flush_deletions();
        }
    }

    // Sends a key to whatever has the keyboard, as the window system would; returns the entry edited before it.
    qsizetype key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        // Read before the key, so it names the entry the keystroke went to, even if the key moves
        // editing elsewhere.
        const qsizetype before = editing();
        // Kept in a member so the caller can tell whether this key could have reached the grid.
        grabbed_before = grabbed();
        QWidget* target = QApplication::focusWidget();
        // With nothing focused, the key goes to the grid frame.
        if (!target) target = app->frame();
        // Enter in a secondary window presses its main button, which may ask where to save: the answer is cancel.
        if (qobject_cast<SecondaryWindow*>(target->window())) prompts.answer(std::nullopt);
        // Plain keys go as key clicks. A typed character goes with its text and Key_unknown, since
        // control characters and non-Latin ones have no key code.
        if (text.isEmpty())
            QTest::keyClick(target, code, modifiers);
        else
            QTest::sendKeyEvent(QTest::Click, target, code, text, modifiers);
        QCoreApplication::processEvents();
        return before;
    }

    std::vector<SecondaryWindow*> open_windows() const
    {
        std::vector<SecondaryWindow*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<SecondaryWindow*>(widget);
            if (window && window->isVisible() && !window->is_destroyed()) windows.push_back(window);
        }
        return windows;
    }

public:
    // --- Actions. Each returns the positions it may change (all: nullopt), after checking its own effects.

    struct Allowed
    {
        // Entries whose text may have changed.
        std::set<qsizetype> positions;
        bool from_position = false;  // every position from the smallest in `positions` on, and a new count
        bool any_seen_state = false; // the grid may return to a state it had before (undo and redo)
        // Skips every text check, for actions that check their own effect or may replace the whole
        // grid.
        bool anything = false;
    };

    // Clicks one of the first 40 entries (fewer if the grid is shorter), types one text from the
    // list one character at a time, and then may press a finishing key. Each keystroke that
    // reached an open editor while no window held the grab allows that entry to change, and so
    // does the clicked entry if no grab held the click back.
    Allowed type_into_entry()
    {
        Allowed allowed;
        const qsizetype count = app->entries().count();
        const qsizetype position = pick(int(std::min<qsizetype>(count, 40)));
        const QRect box = app->frame()->box_rect_of(position);
        // A click on a window activates it, as the window manager does, whether or not another holds the grab.
        QApplication::setActiveWindow(app);
        QTest::mouseClick(app->frame()->viewport(), Qt::LeftButton, {}, box.center());
        QCoreApplication::processEvents();
        if (!grabbed()) allowed.positions.insert(position);
        // Numbers in several forms, texts the entries may refuse, control characters and a lone
        // surrogate half. Whatever an entry does with them, no other entry may change.
        static const std::vector<QString> texts = {
            QStringLiteral("1.5"),  QStringLiteral("-3"),       QStringLiteral("1e3"),
            QStringLiteral("۳٫۵"),  QStringLiteral("۱۲۳"),      QStringLiteral("abc"),
            QStringLiteral(" 7 "),  QStringLiteral("0.000001"), QStringLiteral("12345678901234567890"),
            QString(QChar(0x0001)), QString(QChar(0x0085)),     QString(QChar(0x0008)),
            QString(QChar(0xD800)), QStringLiteral("٫"),        QStringLiteral("x1")};
        const QString text = pick_from(texts);
        // Iterating a QString yields UTF-16 units, so each unit becomes its own key event.
        for (QChar c : text) {
            const qsizetype before = key(Qt::Key_unknown, Qt::NoModifier, QString(c));
            if (before >= 0 && !grabbed_before) allowed.positions.insert(before);
        }
        // Key_unknown means no finishing key, so the editor stays open and the next action starts
        // in the middle of an edit.
        static const std::vector<Qt::Key> finishing = {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Escape, Qt::Key_Backspace,
                                                       Qt::Key_unknown};
        const Qt::Key last = pick_from(finishing);
        if (last != Qt::Key_unknown) {
            const qsizetype before = key(last);
            if (before >= 0 && !grabbed_before) allowed.positions.insert(before);
        }
        return allowed;
    }

    // Presses one to four keys from the list, allowing each entry that was being edited when its
    // key arrived while no grab was held.
    Allowed press_keys()
    {
        Allowed allowed;
        static const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
            {Qt::Key_Up, {}},
            {Qt::Key_Down, {}},
            {Qt::Key_Left, {}},
            {Qt::Key_Right, {}},
            {Qt::Key_PageDown, {}},
            {Qt::Key_PageUp, {}},
            {Qt::Key_Home, {}},
            {Qt::Key_End, {}},
            {Qt::Key_Tab, {}},
            {Qt::Key_Backtab, Qt::ShiftModifier},
            {Qt::Key_Return, {}},
            {Qt::Key_Delete, {}},
            {Qt::Key_Backspace, {}},
            {Qt::Key_Space, {}},
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Escape, {}},
            {Qt::Key_F2, {}}};
        for (int n = 1 + pick(4); n > 0; --n) {
            const auto& [code, modifiers] = pick_from(keys);
            const qsizetype before = key(code, modifiers);
            if (before >= 0 && !grabbed_before) allowed.positions.insert(before);
            // After Space, the entry being edited at that moment is allowed as well, in case the
            // key left an editor open on an entry other than the one before it.
            if (editing() >= 0 && code == Qt::Key_Space && !grabbed()) allowed.positions.insert(editing());
        }
        return allowed;
    }

    // Puts one of several multi-line or oddly separated texts on the clipboard and presses Ctrl+V.
    // A paste may fill entries from the edited one onwards and change the count, so from_position
    // only asks that the entries before it stay as they were.
    Allowed paste()
    {
        Allowed allowed;
        static const std::vector<QString> clips = {QStringLiteral("1\n2\n3"),
                                                   QStringLiteral("4.5\t6\r\n7"),
                                                   QStringLiteral("۱\n۲\n۳\n۴"),
                                                   QStringLiteral("x\n\n9"),
                                                   QStringLiteral("8"),
                                                   QStringLiteral("1;2;3"),
                                                   QStringLiteral("10\n20\n30\n40\n50\n60\n70")};
        QApplication::clipboard()->setText(pick_from(clips));
        const qsizetype before = key(Qt::Key_V, Qt::ControlModifier);
        if (before >= 0 && !grabbed_before) {
            allowed.positions.insert(before);
            allowed.from_position = true;
        }
        return allowed;
    }

    // Presses Ctrl+Z or Ctrl+Y. Either may bring back any earlier grid, which check_texts accepts
    // through seen_states.
    Allowed undo_or_redo()
    {
        Allowed allowed;
        const bool undo = pick(2) == 0;
        const qsizetype before = undo ? key(Qt::Key_Z, Qt::ControlModifier) : key(Qt::Key_Y, Qt::ControlModifier);
        if (before >= 0 && !grabbed_before) allowed.positions.insert(before); // typing of the entry's own
        // While a grab holds the keys back, the grid must stay exactly as it was.
        allowed.any_seen_state = !grabbed_before;
        return allowed;
    }

    void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCoreApplication::processEvents();
    }

    // Picks a menu item and queues the answers its prompts will take before clicking it, since the
    // prompts ask during the click. The texts and the count of error boxes from before the click
    // are compared afterwards.
    Allowed choose_menu_item()
    {
        Allowed allowed;
        QMenuBar* bar = app->menuBar();
        // Copied into a vector because pick_from takes one.
        QAction* item = pick_from(std::vector<QAction*>(app->menu_actions().begin(), app->menu_actions().end()));
        const QString name = item->objectName();
        detail = name.toStdString();
        // An item that waits behind the bar's overflow button has no place to click.
        if (bar->actionGeometry(item).isEmpty()) return allowed;
        // Read before the click, because the click may open or close windows and so change the
        // grab.
        const bool blocked = grabbed();
        const std::vector<QString> before = app->entries().texts();
        const std::size_t errors = error_boxes();
        QString target;
        std::optional<QByteArray> old_bytes;
        if (name == QLatin1String("add_entries")) {
            // Counts include zero, a non-number, a large one and digits in another script. A
            // yes-or-no answer is queued too, for a question that may follow.
            static const std::vector<QString> counts = {
                QStringLiteral("5"),   QStringLiteral("12"), QStringLiteral("1"),  QStringLiteral("0"),
                QStringLiteral("abc"), QStringLiteral("40"), QStringLiteral("۲۰"), QStringLiteral("300")};
            prompts.answer(pick_from(counts));
            prompts.answer_yes_no(pick(2) == 0);
        } else if (name == QLatin1String("save_data") || name == QLatin1String("save_results_to_csv")) {
            target = save_target(name == QLatin1String("save_data") ? QStringLiteral(".json") : QStringLiteral(".csv"));
            old_bytes = file_bytes(target);
            prompts.answer(target);
        } else if (name == QLatin1String("load_data")) {
            // Three draws in four pick a good file and the fourth a bad one; then one load in ten
            // is pointed at the folder instead.
            target = pick(4) ? pick_from(good_files) : pick_from(bad_files);
            if (pick(10) == 0) target = dir.filePath(QStringLiteral("folder"));
            prompts.answer(target);
        }
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(item).center());
        settle();
        // A new error box since before the click means the command reported a failure.
        const bool failed = error_boxes() > errors;
        if (blocked) return allowed; // the grab held the click back: nothing may change

        if (name == QLatin1String("add_entries")) {
            const std::vector<QString>& after = app->entries().texts();
            // Whatever count was answered, the first min(before, after) entries keep their texts
            // and each new entry starts empty.
            for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
                EXPECT_EQ(after[i], before[i]) << "entry " << i << " kept when the count changes";
            for (std::size_t i = before.size(); i < after.size(); ++i)
                EXPECT_TRUE(after[i].isEmpty());
            allowed.anything = true; // checked here
        } else if (name == QLatin1String("save_data")) {
            check_save(target, old_bytes, failed, [&](const QByteArray& bytes) {
                // The data file writes non-finite values as NaN, Infinity and -Infinity, as Python's json module
                // does; strict JSON has no words for them, so they are quoted before parsing.
                QByteArray quoted = bytes;
                // -Infinity goes first. Were Infinity replaced first, "-Infinity" would become
                // -"inf", which is not JSON.
                quoted.replace("-Infinity", "\"-inf\"").replace("Infinity", "\"inf\"").replace("NaN", "\"nan\"");
                QJsonParseError error;
                const QJsonDocument document = QJsonDocument::fromJson(quoted, &error);
                EXPECT_EQ(error.error, QJsonParseError::NoError) << bytes.left(200).constData();
                const QJsonArray array = document.array();
                const auto values = app->get_data().values;
                // ASSERT leaves the lambda when the counts differ, so the loop never indexes past
                // either list.
                ASSERT_EQ(std::size_t(array.size()), values.size());
                for (std::size_t i = 0; i < values.size(); ++i) {
                    const QJsonValue element = array[qsizetype(i)];
                    const double read = element.isString() ? element.toString().toDouble() : element.toDouble();
                    // NaN never equals itself, so a NaN saved for a NaN is matched by isnan on
                    // both sides.
                    EXPECT_TRUE(read == values[i] || (std::isnan(read) && std::isnan(values[i])))
                        << "value " << i << ": " << read << " saved for " << values[i];
                }
            });
        } else if (name == QLatin1String("save_results_to_csv")) {
            check_save(target, old_bytes, failed, [](const QByteArray& bytes) {
                // An empty file or one ending in a newline. A write cut off in the middle of a
                // line fails this.
                EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith('\n')) << "a whole CSV, ending with its last line";
            });
        } else if (name == QLatin1String("load_data")) {
            // Checked only when no error box appeared and the file dialog took its answer; an
            // answer still queued means the dialog was never reached.
            if (!failed && prompts.pending_answers() == 0) {
                const std::optional<QByteArray> bytes = file_bytes(target);
                if (bytes) {
                    std::vector<double> numbers;
                    // Non-numeric elements are skipped. A file that does not parse gives an empty
                    // array, so the grid must then hold no values.
                    for (const QJsonValue& element : QJsonDocument::fromJson(*bytes).array())
                        if (element.isDouble()) numbers.push_back(element.toDouble());
                    EXPECT_EQ(app->get_data().values, numbers) << "the loaded file's numbers: " << target.toStdString();
                }
                // A load may replace the whole grid, so the text checks are skipped.
                allowed.anything = true;
            }
        }
        return allowed;
    }

    // A save that failed, or never took its path from the prompt (an answer still queued), must
    // leave the file byte for byte as it was, absence included. A save that reported success must
    // have written the file, and the caller's check reads it.
    template <typename Check>
    void check_save(const QString& target, const std::optional<QByteArray>& old_bytes, bool failed, Check check)
    {
        const std::optional<QByteArray> now = file_bytes(target);
        if (failed || prompts.pending_answers() > 0) {
            EXPECT_EQ(now, old_bytes) << "a failed or unstarted save leaves the old file as it was: "
                                      << target.toStdString();
            ++saves_refused;
        } else {
            ASSERT_TRUE(now.has_value()) << "a save that reported success wrote " << target.toStdString();
            check(*now);
            ++saves_written;
            return;
        }
    }

    // With no secondary window open, it clicks Calculate or Plot to open one. Otherwise it clicks
    // a visible button of a random open window, with the answer for that button's prompt queued
    // first.
    Allowed press_window_button()
    {
        Allowed allowed;
        const auto windows = open_windows();
        if (windows.empty()) {
            click(pick(2) ? static_cast<QWidget*>(app->calculate_button()) : app->plot_button());
            return allowed;
        }
        SecondaryWindow* window = pick_from(windows);
        // Buttons nested anywhere in the window are found. Hidden ones are dropped so that only
        // buttons a user could click are picked.
        auto buttons = window->findChildren<QAbstractButton*>();
        buttons.erase(
            std::remove_if(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return !b->isVisible(); }),
            buttons.end());
        if (buttons.empty()) return allowed;
        QAbstractButton* button = buttons[pick(int(buttons.size()))];
        const QString name = button->objectName();
        detail = (name.isEmpty() ? button->text() : name).toStdString();
        QString target;
        std::optional<QByteArray> old_bytes;
        const std::size_t errors = error_boxes();
        if (name.startsWith(QLatin1String("choose_"))) {
            // The nullopt stands for a cancelled colour dialog.
            static const std::vector<std::optional<QString>> colours = {QStringLiteral("#336699"),
                                                                        QStringLiteral("red"), std::nullopt};
            prompts.answer(pick_from(colours));
        } else if (name == QLatin1String("open_data_set_file")) {
            // One draw in three cancels the file dialog.
            prompts.answer(pick(3) ? std::optional<QString>(pick_from(good_files)) : std::nullopt);
        } else if (name == QLatin1String("save_data_set_results") || name == QLatin1String("save_data_set_report")) {
            prompts.answer(std::nullopt);
        } else if (name == QLatin1String("send_data_set_values")) {
            allowed.anything = true; // the sent values replace the grid
        } else if (name == QLatin1String("save_selected_plots_to_word") ||
                   name == QLatin1String("save_plots_to_word")) {
            target = save_target(QStringLiteral(".docx"));
            old_bytes = file_bytes(target);
            prompts.answer(target);
        }
        // Read before the click, which may close the window. The save is checked only when this
        // window held the input, since only then could the click reach the button.
        const bool holds_grab = InputGrab::instance().holder() == window;
        click(button);
        settle();
        if (!target.isEmpty() && holds_grab) {
            check_save(target, old_bytes, error_boxes() > errors, [](const QByteArray& bytes) {
                EXPECT_TRUE(bytes.startsWith("PK\x03\x04")) << "a Word report is a zip package";
            });
        }
        return allowed;
    }

    // The several-variables window and its charts window: opened, a table pasted, variables ticked (one by one,
    // all or none), a grouping chosen, computed, charts ticked, and either window closed, at random. None of it may
    // change the grid. The tables stay small, so that the charts draw quickly under the sanitizers.
    Allowed drive_data_set_window()
    {
        // Opens the several-variables window if it is not open; otherwise it takes one step inside
        // it or its charts window.
        Allowed allowed;
        WindowSlot& data_set = app->data_set_window();
        WindowSlot& charts = app->data_set_commands().chart_window();
        const bool data_set_open = window_exists(data_set);
        if (!data_set_open) {
            detail = "open";
            // Opened from the menu as a user does, after closing the window that holds the input, if any.
            if (QWidget* holder = InputGrab::instance().holder()) {
                holder->window()->close();
                settle();
            }
            if (!grabbed()) find_named<QAction>(app.data(), QStringLiteral("open_data_set_window"))->trigger();
            settle();
            return allowed;
        }
        // While the charts window is open it holds the input: only it, or closing it, acts.
        const bool charts_open = window_exists(charts);
        const auto in_data_set = [&](const char* name) {
            return find_named<QWidget>(data_set.data(), QString::fromLatin1(name));
        };
        // A window without data mostly gets a table first, so that the walk reaches the computation and charts.
        const auto* list = qobject_cast<QListWidget*>(in_data_set("data_set_variables"));
        // With charts open, the step is 6 to 8: 6 and 7 tick a chart box and 8 closes a window.
        // With an empty list, three draws in four give 0, the paste. Otherwise pick(9) gives 0 to
        // 8, where 8 falls to the closing case.
        const int step = charts_open ? 6 + pick(3) : list->count() == 0 && pick(4) ? 0 : pick(9);
        switch (step) {
        case 0: {
            // Tab-separated tables with a header row: one with a missing cell, one whose cells
            // include dots, one column with a non-number, one of text only, and an empty
            // clipboard.
            static const std::vector<QString> tables = {
                QStringLiteral("g\tx\ty\r\na\t1\t2\r\nb\t3\t4\r\na\t5\t\r\nc\t7\t8\r\n"),
                QStringLiteral("قد\tوزن\tگروه\r\n150\t50\t.\r\n160\t۶۰\t..\r\n170\t70\t.\r\n"),
                QStringLiteral("n\r\n1\r\n2\r\nx\r\n"), QStringLiteral("only text\r\nabc\r\n"), QString()};
            QApplication::clipboard()->setText(pick_from(tables));
            detail = "paste";
            click(static_cast<QWidget*>(in_data_set("paste_data_set")));
            break;
        }
        case 1:
        case 2: {
            detail = "tick";
            if (pick(3) == 0) {
                click(static_cast<QWidget*>(in_data_set(pick(2) ? "tick_all_variables" : "tick_no_variables")));
            } else if (list->count() > 0) {
                QListWidgetItem* item = list->item(pick(list->count()));
                // Flips the item through its check state: Checked becomes Unchecked, and any other
                // state becomes Checked.
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            }
            break;
        }
        case 3: {
            auto* group = qobject_cast<QComboBox*>(in_data_set("data_set_group"));
            detail = "group";
            // An empty combo box is left alone.
            if (group->count() > 0) group->setCurrentIndex(pick(group->count()));
            break;
        }
        case 4:
            detail = "compute";
            click(static_cast<QWidget*>(in_data_set("compute_data_set")));
            break;
        case 5:
            detail = "charts";
            // Clicked only when the button exists and is enabled.
            if (QWidget* button = in_data_set("show_data_set_charts"); button && button->isEnabled()) click(button);
            break;
        case 6:
        case 7: {
            if (!charts_open) break;
            auto boxes = charts->findChildren<QCheckBox*>();
            if (boxes.isEmpty()) break;
            QCheckBox* box = boxes[pick(int(boxes.size()))];
            detail = "chart " + box->objectName().toStdString();
            box->setChecked(!box->isChecked());
            break;
        }
        default: {
            // With charts open, two draws in three close the charts window; otherwise the
            // several-variables window is closed. The slots are compared by address.
            WindowSlot& closing = charts_open && pick(3) ? charts : data_set;
            detail = &closing == &charts ? "close charts" : "close";
            // Half the time the window is closed as the window manager would, and otherwise by
            // Escape.
            if (pick(2))
                closing->close();
            else
                QTest::keyClick(closing.data(), Qt::Key_Escape);
            break;
        }
        }
        settle();
        // Counts the actions after which the charts window is open and showing at least one chart.
        data_set_charts_seen += window_exists(charts) && !app->data_set_commands().shown_charts().empty();
        return allowed;
    }

    // Closes a random open secondary window, either as the window manager would or by Escape.
    Allowed close_window()
    {
        Allowed allowed;
        const auto windows = open_windows();
        if (windows.empty()) return allowed;
        SecondaryWindow* window = pick_from(windows);
        if (pick(2)) {
            window->close(); // the window manager's close button
        } else if (InputGrab::instance().holder() == window || !grabbed()) {
            window->activateWindow();
            QTest::keyClick(window, Qt::Key_Escape);
        }
        settle();
        return allowed;
    }

    Allowed clear_all()
    {
        Allowed allowed;
        if (grabbed()) return allowed; // the grid's context menu cannot be reached
        if (QAction* clear = find_named<QAction>(app.data(), QStringLiteral("clear_all_cells"))) clear->trigger();
        settle();
        // After clearing, every entry must be empty, whatever the count.
        for (const QString& text : app->entries().texts())
            EXPECT_TRUE(text.isEmpty());
        allowed.anything = true;
        return allowed;
    }

    // Every slot that holds a window must hold a shown, live one, every visible secondary window
    // must sit in a slot, and the grab may only be held by one of them. A holder that is not a
    // secondary window casts to null and so is never found.
    void check_window_rule()
    {
        const WindowSlot* window_slots[] = {&app->plot_window(),           &app->word_export_window(),
                                            &app->plot_selection_window(), &app->analysis_window(),
                                            &app->customization_window(),  &app->column_choice_window(),
                                            &app->data_set_window(),       &app->data_set_commands().chart_window()};
        std::set<const SecondaryWindow*> held;
        for (const WindowSlot* slot : window_slots) {
            if (!window_exists(*slot)) continue;
            EXPECT_FALSE((*slot)->is_destroyed());
            EXPECT_TRUE((*slot)->isVisible()) << "a window in its slot is shown";
            held.insert(slot->data());
        }
        for (SecondaryWindow* window : open_windows())
            EXPECT_TRUE(held.count(window))
                << "every open secondary window is in its slot: " << window->windowTitle().toStdString();
        if (QWidget* holder = InputGrab::instance().holder()) {
            EXPECT_TRUE(held.count(qobject_cast<SecondaryWindow*>(holder))) << "the grab is held by an open window";
        }
    }

    // The checks run in order, and the first that applies settles the action. For a paste at entry
    // 5, entries 0 to 4 must be unchanged and the count may be anything; for every other action
    // the count must stay, and each changed entry must be in positions.
    void check_texts(const std::vector<QString>& before, const QByteArray& state_before, const Allowed& allowed)
    {
        if (allowed.anything) return;
        const std::vector<QString>& after = app->entries().texts();
        const QByteArray state = grid_state(app->entries());
        // An unchanged fingerprint passes at once, without comparing texts.
        if (state == state_before) return;
        // Undo and redo may only return to a grid the walk has already had.
        if (allowed.any_seen_state && seen_states.count(state)) return;
        if (allowed.from_position && !allowed.positions.empty()) {
            const qsizetype first = *allowed.positions.begin();
            // At least the entries before the paste must still exist for the loop below to compare
            // them.
            ASSERT_GE(after.size(), std::size_t(first));
            for (qsizetype i = 0; i < first; ++i)
                EXPECT_EQ(after[std::size_t(i)], before[std::size_t(i)]) << "entry " << i << " before the paste";
            return;
        }
        ASSERT_EQ(after.size(), before.size()) << "the action changed the count";
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] != before[i])
                EXPECT_TRUE(allowed.positions.count(qsizetype(i)))
                    << "entry " << i << " changed from '" << before[i].toStdString() << "' to '"
                    << after[i].toStdString() << "' without being typed into";
        }
    }

    // The temporary folder, and every file the walk writes into it, is removed when the test ends.
    QTemporaryDir dir;
    // The same seed, with the same actions, replays the same walk.
    std::mt19937 random{std::uint32_t(environment_number("DA_MONKEY_SEED", 20261217))};
    std::vector<QString> good_files;
    std::vector<QString> bad_files;
    // The fingerprint of every grid after every action, for undo and redo.
    std::set<QByteArray> seen_states;
    bool grabbed_before = false; // whether a secondary window held the grab when the last key was sent
    std::string detail;          // what the last action chose, for the trail
    // What the walk did, printed at its end so that a walk that does nothing shows.
    int text_changes = 0, saves_written = 0, saves_refused = 0, windows_seen = 0, data_set_charts_seen = 0;
};

// Picks actions by weight until the action count or the time limit runs out. After each one it
// checks the texts, the window rule and the console, and it stops at the first failure to print
// the seed and the last actions.
TEST_F(MonkeyTest, RandomWalkKeepsTextsWindowsAndFiles)
{
    const int actions = environment_number("DA_MONKEY_ACTIONS", 3000);
    const qint64 limit_ms = qint64(environment_number("DA_MONKEY_SECONDS", 90)) * 1000;
    const std::vector<std::pair<int, Allowed (MonkeyTest::*)()>> kinds = {{30, &MonkeyTest::type_into_entry},
                                                                          {14, &MonkeyTest::press_keys},
                                                                          {5, &MonkeyTest::paste},
                                                                          {6, &MonkeyTest::undo_or_redo},
                                                                          {10, &MonkeyTest::choose_menu_item},
                                                                          {16, &MonkeyTest::press_window_button},
                                                                          {14, &MonkeyTest::close_window},
                                                                          {2, &MonkeyTest::clear_all},
                                                                          {10, &MonkeyTest::drive_data_set_window}};
    // The weights add up to 107, so each roll lies between 0 and 106.
    int total_weight = 0;
    for (const auto& kind : kinds)
        total_weight += kind.first;
    // Kept in the same order as kinds, for the trail.
    static const char* const names[] = {"type",   "keys",  "paste", "undo/redo", "menu",
                                        "button", "close", "clear", "data set"};

    QElapsedTimer clock;
    clock.start();
    std::deque<std::string> recent;
    int done = 0;
    for (; done < actions && clock.elapsed() < limit_ms; ++done) {
        int roll = pick(total_weight);
        std::size_t chosen = 0;
        // Subtracts weights until the roll fits: a roll of 40 passes typing (40 - 30 = 10), and 10
        // is less than 14, so press_keys is chosen.
        while (roll >= kinds[chosen].first)
            roll -= kinds[chosen++].first;
        recent.push_back(std::to_string(done) + ":" + names[chosen]);
        // Only the last twelve actions are kept for the trail.
        if (recent.size() > 12) recent.pop_front();

        const std::vector<QString> before = app->entries().texts();
        const QByteArray state_before = grid_state(app->entries());
        detail.clear();
        const Allowed allowed = (this->*kinds[chosen].second)();
        if (!detail.empty()) recent.back() += "(" + detail + ")";
        settle();
        // Drops answers that no prompt took, so that the next action's prompts never get a stale
        // one.
        prompts.forget_answers();
        std::string trail;
        for (const auto& step : recent)
            trail += step + " ";
        // Every failure in this iteration carries the trail with it.
        SCOPED_TRACE("recent actions: " + trail);
        check_texts(before, state_before, allowed);
        check_window_rule();
        const QByteArray state = grid_state(app->entries());
        // The counters feed the summary, which shows a walk that did little.
        text_changes += state != state_before;
        windows_seen += !open_windows().empty();
        seen_states.insert(state);
        // Any unhandled failure written to the program's console ends the test.
        for (const QString& line : console.lines())
            ASSERT_FALSE(line.startsWith(QLatin1String("Unhandled failure"))) << line.toStdString();
        // Stops at the first failure, so the printed seed and trail lead straight to it.
        if (HasFailure()) {
            std::printf("monkey: seed %d, recent actions: %s\n", environment_number("DA_MONKEY_SEED", 20261217),
                        trail.c_str());
            break;
        }
    }
    std::printf("monkey: %d actions in %.1f s; %d changed the grid (%zu distinct grids), %d with a secondary window "
                "open, %d saves written, %d failed or not started, %d with several-variables charts shown\n",
                done, double(clock.elapsed()) / 1000, text_changes, seen_states.size(), windows_seen, saves_written,
                saves_refused, data_set_charts_seen);
    // A walk cut short by the time limit or an early failure must still have done more than a
    // hundred actions.
    EXPECT_GT(done, 100) << "the walk ran long enough to mean something";
}

} // namespace
} // namespace da::testing
