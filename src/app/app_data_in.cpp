// The ways data comes into the grid besides typing: pasting from spreadsheets, importing spreadsheet files
// (chosen by the load command or dropped on the window), undo and redo of grid-wide changes, and the notice of
// entries a computation could not read.

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"

#include "reports/atomic_file.h"
#include "reports/data_file.h"
#include "reports/data_in.h"
#include "reports/spreadsheet_import.h"
#include "reports/ui/column_choice.h"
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

// Entries a computation could not read; distinct from the outlier red and the examined grey.
const EntryBorder unread_border{QStringLiteral("#FFB000"), 2};

bool is_blank(const QString& text)
{
    return trim_white_space(text).isEmpty();
}

} // namespace

void DataAnalyzerApp::build_grid_commands()
{
    QAction* copy_all = new QAction(QStringLiteral("کپی همه مقدارها"), frame_);
    copy_all->setObjectName(QStringLiteral("copy_all_values"));
    connect(copy_all, &QAction::triggered, this, command(&DataAnalyzerApp::copy_all_values));
    QAction* clear_all = new QAction(QStringLiteral("پاک کردن همه خانه‌ها"), frame_);
    clear_all->setObjectName(QStringLiteral("clear_all_cells"));
    connect(clear_all, &QAction::triggered, this, command(&DataAnalyzerApp::clear_all_cells));
    frame_->addActions({copy_all, clear_all});

    // Window-wide keys; an entry with typing of its own to undo keeps them (see EntryEditor).
    QAction* undo = new QAction(this);
    undo->setObjectName(QStringLiteral("undo_grid_change"));
    undo->setShortcuts(QKeySequence::Undo);
    connect(undo, &QAction::triggered, this, command(&DataAnalyzerApp::undo_grid_change));
    QAction* redo = new QAction(this);
    redo->setObjectName(QStringLiteral("redo_grid_change"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(redo, &QAction::triggered, this, command(&DataAnalyzerApp::redo_grid_change));
    addActions({undo, redo});

    connect(frame_, &EntryGridView::pieces_pasted, this,
            [this](qsizetype position, const std::vector<QString>& pieces) {
                run([&] { paste_pieces(position, pieces); });
            });
    // A paste that ran out of memory in the entry reaches the command boundary as any command's would.
    connect(frame_, &EntryGridView::paste_failed, this, [this] { run([] { throw std::bad_alloc(); }); });
}

bool DataAnalyzerApp::refuse_count(std::size_t count)
{
    if (count <= static_cast<std::size_t>(max_entry_count)) return false;
    prompts_.error(this, QStringLiteral("تعداد خانه‌ها نمی‌تواند بیشتر از %1 باشد.")
                             .arg(max_entry_count));
    return true;
}

void DataAnalyzerApp::change_grid(std::vector<QString> texts)
{
    history_->change_texts(std::move(texts));
    read_status_->clear();
}

void DataAnalyzerApp::paste_pieces(qsizetype position, const std::vector<QString>& pieces)
{
    const auto end = static_cast<std::size_t>(position) + pieces.size();
    if (refuse_count(end)) return;
    std::vector<QString> texts = entries_->texts();
    const bool grows = end > texts.size();
    if (grows) texts.resize(end);
    std::copy(pieces.begin(), pieces.end(), texts.begin() + position);
    change_grid(std::move(texts));
    // A grown grid was rebuilt, which closed the entry being edited: it is opened again where the paste began.
    if (grows) {
        const QModelIndex index = entries_->index_of(position);
        frame_->setCurrentIndex(index);
        frame_->scrollTo(index);
        frame_->edit(index);
    }
}

void DataAnalyzerApp::copy_all_values()
{
    QStringList lines;
    for (const QString& text : entries_->texts())
        if (!is_blank(text)) lines << text;
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
}

void DataAnalyzerApp::clear_all_cells()
{
    change_grid(std::vector<QString>(static_cast<std::size_t>(entries_->count())));
}

void DataAnalyzerApp::undo_grid_change()
{
    if (history_->canUndo()) history_->undo();
    read_status_->clear();
}

void DataAnalyzerApp::redo_grid_change()
{
    if (history_->canRedo()) history_->redo();
    read_status_->clear();
}

void DataAnalyzerApp::mark_unread_entries(const ValueList& data)
{
    // The list and the border's place are made before any mark changes.
    const std::vector<qsizetype>& unread = data.unread;
    const std::vector<bool> marks(unread.size(), true);
    entries_->prepare_borders({unread_border});
    entries_->clear_border(unread_border);
    entries_->set_borders(unread, marks, unread_border, unread_border);
    if (unread.empty())
        read_status_->clear();
    else
        read_status_->setText(unread_entries_text(data.values.size(), unread.size()));
}

void DataAnalyzerApp::open_data_file(const QString& path)
{
    // Telling the kinds apart reads the file's first bytes: on the worker, as every reading of a file.
    bool spreadsheet = false;
    try {
        spreadsheet = run_long_work(this, loading_title(), [&](Progress&) { return is_spreadsheet_file(path); });
    } catch (...) {
        if (ended_by_cancel()) return;
        report_load_failure(data_file_failure_description(std::current_exception()),
                            describe_exception(std::current_exception()));
        return;
    }
    if (spreadsheet)
        import_spreadsheet(path);
    else
        load_json_data_file(path);
}

void DataAnalyzerApp::report_load_failure(const QString& description, const QString& detail)
{
    // The box says in Persian what is wrong; the technical detail goes to the console only.
    prompts_.error(this, load_error_text(description));
    console_.line(QStringLiteral("%1 (%2)").arg(load_error_text(description), detail));
}

void DataAnalyzerApp::load_json_data_file(const QString& path)
{
    std::vector<QString> items;
    try {
        // One item past the largest grid is enough to know the file does not fit.
        items = run_long_work(this, loading_title(), [&](Progress& progress) {
            return load_data_file_items(path, static_cast<std::size_t>(max_entry_count) + 1, &progress);
        });
    } catch (const DataFileNotAContainer& e) {
        // The document was read but gives no items: the entries have been cleared by then.
        entries_->replace_texts({});
        report_load_failure(e.description(), QString::fromUtf8(e.what()));
        return;
    } catch (...) {
        if (ended_by_cancel()) return;
        report_load_failure(data_file_failure_description(std::current_exception()),
                            describe_exception(std::current_exception()));
        return;
    }
    if (refuse_count(items.size())) return;
    // More items than entries grow the grid; fewer fill the first entries and empty the rest.
    items.resize(std::max(items.size(), static_cast<std::size_t>(entries_->count())));
    change_grid(std::move(items));
    prompts_.information(this, QStringLiteral("داده‌ها با موفقیت بارگذاری شدند."));
}

void DataAnalyzerApp::import_spreadsheet(const QString& path)
{
    std::vector<ImportedSheet> sheets;
    try {
        sheets = run_long_work(this, importing_title(),
                               [&](Progress& progress) { return read_spreadsheet_file(path, &progress); });
    } catch (...) {
        if (ended_by_cancel()) return;
        prompts_.error(this, load_error_text(describe_exception(std::current_exception())));
        return;
    }
    const ImportDecision decision = decide_import(sheets);
    if (!decision.refusal.isEmpty()) {
        prompts_.error(this, load_error_text(decision.refusal));
        return;
    }
    if (decision.only) {
        ImportedColumn column = std::move(*const_cast<ImportedColumn*>(decision.only));
        put_imported_items(std::move(column.items), column.left_out, reading_notice_text(sheets));
        return;
    }
    if (windows_.focus_if_open(column_choice_window)) return;
    pending_import_ = std::move(sheets);
    SecondaryWindow* window = windows_.create(column_choice_window, QStringLiteral("انتخاب ستون"), QSize(360, 420),
                                              command(&DataAnalyzerApp::close_column_choice_window));
    column_choice_ = build_column_choice_contents(window, pending_import_);
    connect(column_choice_.import, &QPushButton::clicked, this, command(&DataAnalyzerApp::import_chosen_column));
    connect(column_choice_.cancel, &QPushButton::clicked, this, command(&DataAnalyzerApp::close_column_choice_window));
    window->show();
}

void DataAnalyzerApp::import_chosen_column()
{
    const int sheet = column_choice_.sheet ? column_choice_.sheet->currentIndex() : -1;
    const int column = column_choice_.column ? column_choice_.column->currentIndex() : -1;
    if (sheet < 0 || column < 0) return;
    ImportedColumn& chosen = pending_import_[static_cast<std::size_t>(sheet)].columns[static_cast<std::size_t>(column)];
    if (chosen.items.empty()) {
        prompts_.error(this, load_error_text(no_numbers_in_column_text()));
        return;
    }
    std::vector<QString> items = std::move(chosen.items);
    const std::size_t left_out = chosen.left_out;
    const QString notice = reading_notice_text(pending_import_);
    close_column_choice_window();
    put_imported_items(std::move(items), left_out, notice);
}

void DataAnalyzerApp::close_column_choice_window()
{
    windows_.close(column_choice_window);
    column_choice_ = {};
    pending_import_.clear();
}

void DataAnalyzerApp::put_imported_items(std::vector<QString> items, std::size_t left_out, const QString& notice)
{
    if (refuse_count(items.size())) return;
    const std::size_t count = items.size();
    change_grid(std::move(items));
    const QString text = imported_values_text(count, left_out);
    prompts_.information(this, notice.isEmpty() ? text : text + u'\n' + notice);
}

void DataAnalyzerApp::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void DataAnalyzerApp::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    const QString path = urls.front().toLocalFile();
    run([&] { open_data_file(path); });
}

} // namespace da
