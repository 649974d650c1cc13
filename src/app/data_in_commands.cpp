/*
 * Carries the main window's data-entry commands: resizing the grid, pasting, copying, clearing,
 * undo and redo, and loading files into the entries. Every change to the entry texts goes through
 * change_grid, which hands the whole new text list to the grid history and then calls
 * grid_changed, so each command is one undoable step. Loading reads the file on a worker under a
 * progress dialog. Data files then go straight to the grid, and spreadsheets go to import_sheets,
 * which either takes the one usable column or opens a column window. That window's sheets stay in
 * pending_import_ and its file in pending_path_ until it is closed, imported from or handed to the
 * several-variables window.
 */
#include "app/data_in_commands.h"

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"
#include "values/paste_pieces.h"

#include "import/data_file_read.h"
#include "import/data_in.h"
#include "import/sheet_reader_process.h"
#include "import/spreadsheet_import.h"
#include "reports/ui/column_choice.h"
#include "values/atomic_file.h"
#include "values/grid_texts.h"
#include "values/number_forms.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"
#include "values/ui/grid_history.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>
#include <new>

namespace da {

namespace {

const FileFilter spreadsheet_files{QStringLiteral("Spreadsheets"), QStringLiteral("*.xlsx *.ods *.csv *.tsv *.txt")};
// First and so selected: every file the load reads, whichever kind the user came with.
const FileFilter data_files{QStringLiteral("Data files"), QStringLiteral("*.json *.xlsx *.ods *.csv *.tsv *.txt")};

// True for empty text and for text that is only white space, such as a lone tab.
bool is_blank(const QString& text)
{
    return trim_white_space(text).isEmpty();
}

} // namespace

DataInCommands::DataInCommands(DataAnalyzerApp& app) : app_(app) {}

// The grid's two actions are parented to the grid and added to it, while undo and redo belong to
// the app window so their keys work wherever the focus is in it. Each handler is wrapped by
// app_.command, or run inside app_.run for the paste signals, so its failures reach the same
// command boundary.
void DataInCommands::build_grid_commands()
{
    EntryGridView* grid = app_.frame();
    QAction* copy_all = new QAction(QStringLiteral("کپی همه مقدارها"), grid);
    copy_all->setObjectName(QStringLiteral("copy_all_values"));
    QObject::connect(copy_all, &QAction::triggered, &app_, app_.command(*this, &DataInCommands::copy_all_values));
    QAction* clear_all = new QAction(QStringLiteral("پاک کردن همه خانه‌ها"), grid);
    clear_all->setObjectName(QStringLiteral("clear_all_cells"));
    QObject::connect(clear_all, &QAction::triggered, &app_, app_.command(*this, &DataInCommands::clear_all_cells));
    grid->addActions({copy_all, clear_all});

    // Window-wide keys; an entry with typing of its own to undo keeps them (see EntryEditor).
    QAction* undo = new QAction(&app_);
    undo->setObjectName(QStringLiteral("undo_grid_change"));
    undo->setShortcuts(QKeySequence::Undo);
    QObject::connect(undo, &QAction::triggered, &app_, app_.command(*this, &DataInCommands::undo_grid_change));
    QAction* redo = new QAction(&app_);
    redo->setObjectName(QStringLiteral("redo_grid_change"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    QObject::connect(redo, &QAction::triggered, &app_, app_.command(*this, &DataInCommands::redo_grid_change));
    app_.addActions({undo, redo});

    QObject::connect(grid, &EntryGridView::pieces_pasted, &app_,
                     [this](qsizetype position, const std::vector<QString>& pieces) {
                         app_.run([&] { paste_pieces(position, pieces); });
                     });
    QObject::connect(grid, &EntryGridView::long_text_pasted, &app_, [this](qsizetype position, const QString& text) {
        app_.run([&] { paste_long_text(position, text); });
    });
    // A paste that ran out of memory in the entry reaches the command boundary as any command's would.
    QObject::connect(grid, &EntryGridView::paste_failed, &app_, [this] { app_.run([] { throw std::bad_alloc(); }); });
}

// Cuts or pads the current texts to the answered count: with 10 entries, an answer of 4 drops
// entries 5 to 10 and asks first if dropped_entry_count reports any of them, while an answer of 15
// adds 5 empty texts.
void DataInCommands::add_entries()
{
    Prompts& prompts = app_.prompts();
    const auto answer =
        prompts.ask_text(&app_, QStringLiteral("تعداد خانه‌ها"),
                         QStringLiteral("تعداد خانه‌های ورودی را وارد کنید:"));
    const auto count = parse_count(answer);
    // No parsed count, zero or a negative count all end here with the error box and no change to
    // the grid.
    if (!count || *count < 1) {
        prompts.error(&app_, QStringLiteral("لطفاً یک عدد صحیح وارد کنید."));
        return;
    }
    // Checked before the texts are copied, so a count too large for the grid is refused without
    // touching the entries.
    if (refuse_count(static_cast<std::size_t>(*count))) return;
    // The texts of the entries that remain are kept; dropping typed values needs the user's word.
    std::vector<QString> texts = app_.entries().texts();
    const auto kept = static_cast<std::size_t>(*count);
    const std::size_t dropped = dropped_entry_count(texts, kept);
    if (dropped > 0 &&
        !prompts.ask_yes_no(
            &app_, MessageKind::Warning, message_title(MessageKind::Warning),
            QStringLiteral("با این تعداد، مقدار {k} خانه پاک می‌شود. ادامه "
                           "می‌دهید؟")
                .replace(QStringLiteral("{k}"), QString::number(dropped))))
        return;
    texts.resize(kept);
    change_grid(std::move(texts));
}

// Returns true, after showing the error box, only when `count` is above max_entry_count; a count
// equal to the limit is accepted.
bool DataInCommands::refuse_count(std::size_t count)
{
    if (count <= static_cast<std::size_t>(DataAnalyzerApp::max_entry_count)) return false;
    app_.prompts().error(&app_,
                         QStringLiteral("تعداد خانه‌ها نمی‌تواند بیشتر از %1 باشد.")
                             .arg(DataAnalyzerApp::max_entry_count));
    return true;
}

void DataInCommands::change_grid(std::vector<QString> texts)
{
    app_.grid_history().change_texts(std::move(texts));
    app_.grid_changed();
}

void DataInCommands::paste_pieces(qsizetype position, const std::vector<QString>& pieces)
{
    const auto start = static_cast<std::size_t>(position);
    // The limit is checked on where the paste ends, not on the piece count: 3 pieces at position
    // 98 need room for 101 entries.
    if (refuse_count(start + pieces.size())) return;
    EntryModel& entries = app_.entries();
    // Worked out from the entry count before change_grid runs. Example: 5 entries and 3 pieces
    // pasted at position 4 reach 7 > 5, so the grid grows and the editor is reopened at position
    // 4.
    const bool grows = start + pieces.size() > static_cast<std::size_t>(entries.count());
    change_grid(splice_pieces(entries.texts(), start, pieces));
    // A grown grid was rebuilt, which closed the entry being edited: it is opened again where the paste began.
    if (grows) {
        EntryGridView* grid = app_.frame();
        const QModelIndex index = entries.index_of(position);
        grid->setCurrentIndex(index);
        grid->scrollTo(index);
        grid->edit(index);
    }
}

void DataInCommands::paste_long_text(qsizetype position, const QString& text)
{
    // Splitting millions of lines takes seconds: on the worker, under the progress dialog, which a cancel ends
    // with nothing pasted.
    std::vector<QString> pieces;
    try {
        run_long_work(app_.prompts(), &app_, pasting_title(), [&](Progress&) { pieces = split_pasted_text(text); });
    } catch (...) {
        // Only a cancel is swallowed here; any other failure is rethrown to the app_.run that
        // called this.
        if (ended_by_cancel()) return;
        throw;
    }
    // Text that splits into no pieces pastes nothing.
    if (!pieces.empty()) paste_pieces(position, pieces);
}

// Blank entries are skipped, so the clipboard gets only the filled values, one per line; with none
// filled it gets empty text.
void DataInCommands::copy_all_values()
{
    QStringList lines;
    for (const QString& text : app_.entries().texts())
        if (!is_blank(text)) lines << text;
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

void DataInCommands::clear_all_cells()
{
    // The grid keeps its count, every text becomes empty, and the clearing is a single step of the
    // grid history.
    change_grid(std::vector<QString>(static_cast<std::size_t>(app_.entries().count())));
}

void DataInCommands::undo_grid_change()
{
    GridHistory& history = app_.grid_history();
    // grid_changed is called whether or not a step was undone or redone.
    if (history.canUndo()) history.undo();
    app_.grid_changed();
}

void DataInCommands::redo_grid_change()
{
    GridHistory& history = app_.grid_history();
    if (history.canRedo()) history.redo();
    app_.grid_changed();
}

void DataInCommands::load_data()
{
    const auto path =
        app_.prompts().open_file_name(&app_, {data_files, json_files_filter(), spreadsheet_files, all_files_filter()});
    // A cancelled dialog gives no path and nothing is read.
    if (!path) return;
    open_data_file(*path);
}

void DataInCommands::open_data_file(const QString& path)
{
    // One piece of long work tells the kinds apart by the file's first bytes and reads it; the dialog's title goes
    // by the name, which is known before anything is opened.
    const QString title = has_spreadsheet_extension(path) ? importing_title() : loading_title();
    bool spreadsheet = false; // set on the worker, read here once the work has ended
    std::vector<QString> items;
    std::vector<ImportedSheet> sheets;
    try {
        run_long_work(app_.prompts(), &app_, title, [&](Progress& progress) {
            // If reading fails before this call returns, spreadsheet is still false and the
            // failure is reported as a data file's.
            spreadsheet = is_spreadsheet_file(path);
            if (spreadsheet)
                sheets = read_spreadsheet_file_apart(path, &progress, ImportedItems::Texts, app_.sheet_reader_child());
            else
                // One item past the largest grid is enough to know the file does not fit.
                items = load_data_file_items(path, static_cast<std::size_t>(DataAnalyzerApp::max_entry_count) + 1,
                                             &progress);
        });
    } catch (const DataFileNotAContainer& e) {
        // The document was read but gives no items: the entries have been cleared by then.
        app_.entries().replace_texts({});
        // Being caught before the catch-all below, this failure is reported with its own
        // description, and the exception's text goes to the console as the detail.
        report_load_failure(e.description(), QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        if (ended_by_cancel()) return;
        // A spreadsheet's failure gets only the error box, while a data file's gets a description
        // chosen from the current exception and a console line as well.
        if (spreadsheet)
            app_.prompts().error(&app_, load_error_text(failure_for_message(app_.console())));
        else
            report_load_failure(data_file_failure_description(std::current_exception()),
                                failure_for_message(app_.console()));
        return;
    }
    if (spreadsheet) {
        // Stored before import_sheets so the column window's several-variables button can open the
        // same file.
        pending_path_ = path;
        import_sheets(std::move(sheets));
    } else
        put_data_file_items(std::move(items));
}

void DataInCommands::report_load_failure(const QString& description, const QString& detail)
{
    // The box says in Persian what is wrong; the technical detail goes to the console only.
    app_.prompts().error(&app_, load_error_text(description));
    app_.console().line(QStringLiteral("%1 (%2)").arg(load_error_text(description), detail));
}

void DataInCommands::put_data_file_items(std::vector<QString> items)
{
    if (refuse_count(items.size())) return;
    // More items than entries grow the grid; fewer fill the first entries and empty the rest.
    items.resize(std::max(items.size(), static_cast<std::size_t>(app_.entries().count())));
    change_grid(std::move(items));
    app_.prompts().information(&app_, QStringLiteral("داده‌ها با موفقیت بارگذاری شدند."));
}

void DataInCommands::import_sheets(std::vector<ImportedSheet> sheets)
{
    // A nonempty refusal ends the import with its message; decision.only names the single sheet
    // and column to take without asking; otherwise the user chooses in the column window.
    const ImportDecision decision = decide_import(sheets);
    if (!decision.refusal.isEmpty()) {
        app_.prompts().error(&app_, load_error_text(decision.refusal));
        return;
    }
    if (decision.only) {
        ImportedColumn& column = sheets[decision.only->sheet].columns[decision.only->column];
        put_imported_items(std::move(column.items), column.left_out, column.blank, reading_notice_text(sheets));
        return;
    }
    SecondaryWindows& windows = app_.windows();
    // An already open column window is only brought forward.
    if (windows.focus_if_open(column_choice_window_)) return;
    // Kept in the member because the window's combo boxes index into these sheets until it closes.
    pending_import_ = std::move(sheets);
    SecondaryWindow* window = windows.create(column_choice_window_, QStringLiteral("انتخاب ستون"), QSize(360, 420),
                                             app_.command(*this, &DataInCommands::close_column_choice_window));
    column_choice_ = build_column_choice_contents(window, pending_import_);
    column_choice_.import->setDefault(true); // Enter imports
    QObject::connect(column_choice_.import, &QPushButton::clicked, &app_,
                     app_.command(*this, &DataInCommands::import_chosen_column));
    QObject::connect(column_choice_.cancel, &QPushButton::clicked, &app_,
                     app_.command(*this, &DataInCommands::close_column_choice_window));
    QObject::connect(column_choice_.several, &QPushButton::clicked, &app_,
                     app_.command(*this, &DataInCommands::open_pending_file_as_data_set));
    window->show();
}

void DataInCommands::import_chosen_column()
{
    // A missing combo box or one with nothing selected gives -1, and the click is ignored.
    const int sheet = column_choice_.sheet ? column_choice_.sheet->currentIndex() : -1;
    const int column = column_choice_.column ? column_choice_.column->currentIndex() : -1;
    if (sheet < 0 || column < 0) return;
    ImportedColumn& chosen = pending_import_[static_cast<std::size_t>(sheet)].columns[static_cast<std::size_t>(column)];
    // A column with no items keeps the window open and shows why.
    if (chosen.items.empty()) {
        app_.prompts().error(&app_, load_error_text(no_numbers_in_column_text(chosen)));
        return;
    }
    // Everything needed from the chosen column is taken out before close_column_choice_window,
    // which clears pending_import_ and would leave `chosen` referring to sheets that are gone.
    std::vector<QString> items = std::move(chosen.items);
    const std::size_t left_out = chosen.left_out;
    const std::size_t blank = chosen.blank;
    const QString notice = reading_notice_text(pending_import_);
    close_column_choice_window();
    put_imported_items(std::move(items), left_out, blank, notice);
}

void DataInCommands::close_column_choice_window()
{
    app_.windows().close(column_choice_window_);
    // pending_path_ is left as it is; only the widgets and the pending sheets are released.
    column_choice_ = {};
    pending_import_.clear();
}

void DataInCommands::open_pending_file_as_data_set()
{
    // Copied before the column window closes, then opened through the app in the several-variables
    // window.
    const QString path = pending_path_;
    close_column_choice_window();
    app_.open_data_set_file(path);
}

void DataInCommands::put_sent_values(std::vector<QString> texts)
{
    // Sent values have no left-out or blank counts and no notice to append.
    put_imported_items(std::move(texts), 0, 0, {});
}

void DataInCommands::put_imported_items(std::vector<QString> items, std::size_t left_out, std::size_t blank,
                                        const QString& notice)
{
    if (refuse_count(items.size())) return;
    // The count is read before the items are moved into change_grid; the notice is added on its
    // own line only when there is one.
    const std::size_t count = items.size();
    change_grid(std::move(items));
    const QString text = imported_values_text(count, left_out, blank);
    app_.prompts().information(&app_, notice.isEmpty() ? text : text + u'\n' + notice);
}

} // namespace da
