// Workbooks that the window imports are read in a child process (this test program started again): the child gives
// what the reader gives in this process, and a child that crashes, hangs or runs out of memory costs a load error
// and nothing else; a cancel kills it.

#include "support/app_fixture.h"

#include "import/data_in.h"
#include "import/sheet_reader_process.h"
#include "values/address_sanitizer.h"
#include "values/atomic_file.h"
#include "values/failure_text.h"
#include "values/progress.h"
#include "values/ui/entry_model.h"

#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <variant>

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#endif

namespace da::testing {
namespace {

// DA_SOURCE_DIR is joined to the literal at compile time, giving the path of a workbook in the
// source tree's spreadsheet test data.
QString fixture(const char* name)
{
    return QStringLiteral(DA_SOURCE_DIR "/tests/import/data/spreadsheets/") + QString::fromUtf8(name);
}

// The hang case expects damaged_text and the allocate case expects memory_text.
const QString damaged_text = QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.");
// A child that crashed or was killed says nothing about the file.
const QString stopped_text = QStringLiteral("خواندن فایل متوقف شد.");
const QString memory_text = QStringLiteral("حافظه کافی نیست؛ کار انجام نشد.");

// A reading's outcome: the sheets, or the kind and description of what was thrown.
struct Refusal
{
    // Records which catch clause took the exception; detail is filled only for FileError.
    std::string kind;
    std::string what;
    QString detail;
    // The defaulted equality compares all three fields.
    bool operator==(const Refusal&) const = default;
};
using Outcome = std::variant<std::vector<ImportedSheet>, Refusal>;

// Turns each kind of exception into a Refusal value, so a child's failure and the same failure
// here can be compared. Handlers are tried in order, so SpreadsheetError and FileError are matched
// before the general std::exception.
template <typename Read> Outcome outcome_of(Read read)
{
    try {
        return read();
    } catch (const SpreadsheetError& error) {
        return Refusal{"spreadsheet", error.what(), {}};
    } catch (const FileError& error) {
        return Refusal{"file", error.what(), error.detail()};
    } catch (const std::exception& error) {
        return Refusal{"other", error.what(), {}};
    }
}

void expect_same(const Outcome& apart, const Outcome& here)
{
    // The alternatives must match first; otherwise the std::get calls below would throw.
    ASSERT_EQ(apart.index(), here.index());
    if (const auto* refusal = std::get_if<Refusal>(&here)) {
        EXPECT_EQ(std::get<Refusal>(apart), *refusal);
        return;
    }
    const auto& a = std::get<0>(apart);
    const auto& b = std::get<0>(here);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t s = 0; s < a.size(); ++s) {
        EXPECT_EQ(a[s].name, b[s].name);
        EXPECT_EQ(a[s].notice, b[s].notice);
        ASSERT_EQ(a[s].columns.size(), b[s].columns.size());
        for (std::size_t c = 0; c < a[s].columns.size(); ++c) {
            SCOPED_TRACE(b[s].columns[c].letter.toStdString());
            const ImportedColumn& x = a[s].columns[c];
            const ImportedColumn& y = b[s].columns[c];
            EXPECT_EQ(x.letter, y.letter);
            EXPECT_EQ(x.header, y.header);
            EXPECT_EQ(x.first_rows, y.first_rows);
            EXPECT_EQ(x.items, y.items);
            EXPECT_EQ(x.values, y.values);
            EXPECT_EQ(x.cells, y.cells);
            // cell_numbers may hold NaN, which never equals itself, so the predicate treats two
            // NaNs as equal; the four-iterator std::equal also fails when the lengths differ.
            EXPECT_TRUE(std::equal(x.cell_numbers.begin(), x.cell_numbers.end(), y.cell_numbers.begin(),
                                   y.cell_numbers.end(),
                                   [](double p, double q) { return p == q || (std::isnan(p) && std::isnan(q)); }));
            EXPECT_EQ(x.left_out, y.left_out);
            EXPECT_EQ(x.blank, y.blank);
        }
    }
}

// The window's imports through a child of the test's choosing.
class SheetReaderChildTest : public AppTest
{
protected:
    void use_child(const char* kind)
    {
        // The child is this test program started with a test mode that names how it misbehaves.
        app->sheet_reader_child().arguments = {QStringLiteral("--sheet-reader-test"), QString::fromLatin1(kind)};
    }
    QStringList texts() const
    {
        // Copies the entry texts into a QStringList so that slices can be compared.
        const auto& all = app->entries().texts();
        return QStringList(all.begin(), all.end());
    }
    void load(const QString& path)
    {
        // The answer is queued first, because the load command's file dialog consumes it.
        prompts.answer(path);
        choose(QStringLiteral("load_data"));
    }
};

TEST_F(SheetReaderChildTest, TheChildGivesWhatTheReaderGivesHereInEveryForm)
{
    // Made by LibreOffice, openpyxl and pandas; the last ones are refused, each for its own reason.
    for (const char* name :
         {"libreoffice_cells.ods", "libreoffice_formats.ods", "libreoffice_cells.xlsx", "openpyxl_cells.xlsx",
          "pandas.xlsx", "two_sheets.ods", "exact_numbers.xlsx", "truncated.xlsx", "bad_crc.xlsx", "far_column.xlsx",
          "zip_bomb.xlsx", "huge_shared_strings.xlsx"}) {
        // Every file is read in all three item forms, once in a child and once here.
        for (const ImportedItems form : {ImportedItems::Texts, ImportedItems::Values, ImportedItems::Cells}) {
            SCOPED_TRACE(std::string(name) + " form " + std::to_string(static_cast<int>(form)));
            expect_same(outcome_of([&] { return read_spreadsheet_file_apart(fixture(name), nullptr, form); }),
                        outcome_of([&] { return read_spreadsheet_file(fixture(name), nullptr, form); }));
        }
    }
}

TEST_F(SheetReaderChildTest, AFailingChildIsALoadErrorAndTheGridStaysAsItWas)
{
    struct Case
    {
        const char* kind;
        QString message;
    };
    // A crash gives the stopped text and a hang, cut off at the time limit, gives the damaged
    // text; load_error_text wraps both.
    std::vector<Case> cases = {{"crash", load_error_text(stopped_text)}, {"hang", load_error_text(damaged_text)}};
#ifndef DA_ADDRESS_SANITIZER
    // Under AddressSanitizer the child has no memory ceiling.
    cases.push_back({"allocate", memory_text});
#endif
    // Two seconds keeps the hang case short.
    app->sheet_reader_child().time_limit = std::chrono::seconds(2);
    set_entry_texts({"1", "2"});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.kind);
        prompts.clear();
        use_child(test.kind);
        load(fixture("one_column.xlsx"));
        ASSERT_EQ(prompts.messages().size(), 1u);
        EXPECT_EQ(prompts.messages().back().message_kind, MessageKind::Error);
        EXPECT_EQ(prompts.messages().back().text, test.message);
        // The grid keeps its 10 entries and its first values, so a failed load changes nothing.
        EXPECT_EQ(app->entries().count(), 10);
        EXPECT_EQ(texts().mid(0, 3), (QStringList{"1", "2", ""}));
    }
}

TEST_F(SheetReaderChildTest, AFailingChildLeavesTheSeveralVariablesWindowsDataSet)
{
    choose(QStringLiteral("open_data_set_window"));
    QWidget* window = app->data_set_window().data();
    ASSERT_NE(window, nullptr);
    auto* open = find_named<QPushButton>(window, QStringLiteral("open_data_set_file"));
    auto* variables = find_named<QListWidget>(window, QStringLiteral("data_set_variables"));
    ASSERT_TRUE(open && variables);
    prompts.answer(QStringLiteral(DA_SOURCE_DIR "/tests/import/data/data_set/class.xlsx"));
    open->click();
    // The variable count from the first, successful open, to compare after the crash.
    const int before = variables->count();
    ASSERT_GT(before, 0);
    prompts.clear();
    use_child("crash");
    prompts.answer(fixture("two_sheets.xlsx"));
    open->click();
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages().back().text, load_error_text(stopped_text));
    EXPECT_EQ(variables->count(), before);
}

TEST_F(SheetReaderChildTest, CancelKillsTheChildAtOnce)
{
    QTemporaryDir dir;
    const QString pid_file = dir.filePath(QStringLiteral("pid"));
    // The child writes its process id to this file, which is read back after the cancel.
    qputenv("DA_TEST_CHILD_PID_FILE", pid_file.toLocal8Bit());
    use_child("hang");
    // Longer than the test's own time limit: only a kill ends this child.
    app->sheet_reader_child().time_limit = std::chrono::hours(1);
    std::atomic<bool> child_running{false};
    // The hook gets the progress and the dialog of the long work that the load starts.
    prompts.on_long_work([&](Progress& progress, QDialog& dialog) {
        // The child's progress comes through; once it sleeps, the dialog's cancel button is pressed.
        progress.set_observer([&](double fraction) {
            if (fraction >= 0.5) child_running = true;
        });
        auto* poll = new QTimer(&dialog);
        // Every 50 ms this checks whether the child has passed half its progress, and if so clicks
        // the dialog's cancel button.
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, &child_running] {
            if (!child_running) return;
            if (auto* cancel = find_named<QPushButton>(&dialog, QStringLiteral("cancel_work"))) cancel->click();
        });
        poll->start(50);
    });
    set_entry_texts({"1", "2"});
    load(fixture("one_column.xlsx"));
    // Unset so that later children do not write the file.
    qunsetenv("DA_TEST_CHILD_PID_FILE");
    EXPECT_TRUE(child_running);
    // A cancel shows no message and leaves the grid as it was.
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(texts().mid(0, 3), (QStringList{"1", "2", ""}));
    QFile pid(pid_file);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const qint64 child = pid.readAll().toLongLong();
    ASSERT_GT(child, 0);
#ifndef Q_OS_WIN
    // Killed and reaped: no such process any more.
    EXPECT_EQ(::kill(static_cast<pid_t>(child), 0), -1);
    // Signal 0 only checks that the process exists; ESRCH means no such process is left.
    EXPECT_EQ(errno, ESRCH);
#endif
}

} // namespace
} // namespace da::testing
