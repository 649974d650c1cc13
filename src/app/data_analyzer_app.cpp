/*
 * Builds the main window: a value grid on top, a results table with an outside scroll bar and a
 * read-status line below it, a button bar at the bottom, and a menu bar whose items run named
 * operations. Every menu item, button and shortcut reaches its work through command(), which wraps
 * it in run(). A command started while long work runs is dropped, a cancel is swallowed, and
 * running out of memory shows an error box. The named operations forward to six command objects
 * that the constructor creates. Closing goes through on_closing, which cleans temporary files,
 * destroys secondary windows and figures, then leaves the event loop.
 */
#include "app/data_analyzer_app.h"

#include "app/app_outputs.h"
#include "app/chart_commands.h"
#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_in_commands.h"
#include "app/data_set_commands.h"
#include "app/file_commands.h"
#include "app/keyboard_reach.h"
#include "app/long_work.h"
#include "app/prompts.h"
#include "app/report_commands.h"
#include "app/statistics_commands.h"
#include "charts/ui/figures.h"
#include "reports/temp_files.h"
#include "values/ui/app_theme.h"
#include "values/ui/entry_grid_view.h"
#include "values/ui/entry_model.h"
#include "values/ui/grid_history.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace da {

namespace {

// The results table: the arrow keys go through the four cells of a row as well as from row to row, and assistive
// technology is told of the cell the keyboard is on.
class ResultsTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Left and right move one column within the current row and stop at the edges. For example,
    // from column 3 of 4, MoveRight would reach column 4, which is not below columnCount(), so the
    // current cell is kept. Every other movement is left to QTreeWidget.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = currentIndex();
        if ((action == MoveLeft || action == MoveRight) && current.isValid()) {
            // The columns stand from left to right.
            const int column = current.column() + (action == MoveRight ? 1 : -1);
            // An edge returns the current index unchanged, so the cursor stays put rather than
            // wrapping to another row.
            return column >= 0 && column < columnCount() ? current.sibling(current.row(), column) : current;
        }
        return QTreeWidget::moveCursor(action, modifiers);
    }
    // The announcement is queued because Qt's own focus notice for the tree comes after this
    // handler. If it ran now, the cell notice would be overtaken by the tree's.
    void focusInEvent(QFocusEvent* event) override
    {
        QTreeWidget::focusInEvent(event);
        // Qt tells of the table's focus after this event; the cell the keyboard is on is told once it has settled.
        if (QAccessible::isActive())
            QMetaObject::invokeMethod(
                this, [this] { announce_current_cell(); }, Qt::QueuedConnection);
    }

private:
    // Raises an accessibility Focus event whose child is the current cell. It does nothing when
    // focus has left the tree by the time the queued call runs, or when no cell interface can be
    // found.
    void announce_current_cell()
    {
        const QModelIndex current = currentIndex();
        if (!hasFocus() || !current.isValid()) return;
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(this);
        QAccessibleTableInterface* table = tree ? tree->tableInterface() : nullptr;
        QAccessibleInterface* cell = table ? table->cellAt(current.row(), current.column()) : nullptr;
        if (!cell) return;
        QAccessibleEvent focus(this, QAccessible::Focus);
        // The event names the cell by its child index within the tree's accessible interface, not
        // by row and column.
        focus.setChild(tree->indexOfChild(cell));
        QAccessible::updateAccessibility(&focus);
    }
};

} // namespace

// The command objects are created before any widget. They receive this window and are used further
// down: build_grid_commands and watch_entries are called on them once the grid exists.
DataAnalyzerApp::DataAnalyzerApp(Prompts& prompts, Console& console, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), console_(console)
{
    declare_dpi_awareness();
    // Widget and window scaling stay at Qt's own factor of 1.0; nothing to set.
    setWindowTitle(QStringLiteral("محاسبه مقادیر آماری"));
    resize(800, 600);
    KeyboardReach::install();

    // Temporary-file diagnostics reach the same console as every other line.
    temp_files_ = std::make_unique<TempFiles>([this](const QString& line) { console_.line(line); });
    data_in_ = std::make_unique<DataInCommands>(*this);
    files_ = std::make_unique<FileCommands>(*this);
    statistics_ = std::make_unique<StatisticsCommands>(*this);
    charts_ = std::make_unique<ChartCommands>(*this);
    reports_ = std::make_unique<ReportCommands>(*this);
    data_sets_ = std::make_unique<DataSetCommands>(*this);

    auto* central = new QWidget(this);
    auto* stack = new QVBoxLayout(central);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    setCentralWidget(central);

    // The value area takes all extra width and height; the two regions under it keep their natural height.
    entries_ = new EntryModel(this);
    frame_ = new EntryGridView(entries_, central);
    frame_->setMinimumHeight(60);
    auto* frame_box = new QVBoxLayout;
    frame_box->setContentsMargins(20, 20, 20, 20);
    frame_box->addWidget(frame_);
    // A stretch of 1 lets the value area share extra height with the results area, which is added
    // with the same stretch; the button bar's stretch of 0 keeps it at its natural height.
    stack->addLayout(frame_box, 1);

    build_menu();
    // The grid starts with ten empty entries; the undo history is built on the model only after
    // this first reset.
    create_entries(10);
    history_ = new GridHistory(*entries_, this);
    data_in_->build_grid_commands();
    statistics_->watch_entries();
    setAcceptDrops(true);
    // The results area must exist before the button bar, because build_button_bar puts
    // result_tree_ into the tab order.
    build_results_area(central);
    add_results_table_actions(*this);
    build_button_bar(central);
}

DataAnalyzerApp::~DataAnalyzerApp()
{
    // The secondary windows go first, while the command objects still live: a window that closes may still reach
    // their state (a colour row takes its text as it loses the keyboard).
    qDeleteAll(findChildren<SecondaryWindow*>(Qt::FindDirectChildrenOnly));
}

// The outer boundary reports any other failure on the console, so nothing leaves this call. The
// out-of-memory box opens over the window holding the input grab, when there is one.
void DataAnalyzerApp::run(const std::function<void()>& command)
{
    // One command at a time: what the user started while long work runs is not taken up.
    if (LongWork::under_way()) return;
    run_command(
        console_,
        [&] {
            // Cancelled is caught here, inside the boundary, so a cancel is neither reported as a
            // failure nor shown as an error.
            try {
                command();
            } catch (const Cancelled&) {
                // The user cancelled long work that the command did not see through itself: nothing changed.
            }
        },
        [this] { prompts_.error(message_parent(), out_of_memory_text()); });
}

// commitData writes the editor's text into the model before closeEditor removes the editor. In the
// opposite order, the typed text would be lost. With no open editor, nothing happens.
void DataAnalyzerApp::close_entry_editor()
{
    // Its text goes into the grid as when the entry is left; then no focus change can write it while work reads.
    QLineEdit* editor = frame_->active_editor();
    if (!editor) return;
    QAbstractItemDelegate* delegate = frame_->itemDelegate();
    Q_EMIT delegate->commitData(editor);
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// A window holding the input grab takes the messages, so a box never opens behind it.
QWidget* DataAnalyzerApp::message_parent()
{
    if (QWidget* holder = InputGrab::instance().holder()) return holder;
    return this;
}

// With no menu, the item goes straight onto the menu bar. A null operation adds an item with no
// connection. Every item, connected or not, is kept in menu_actions_.
QAction* DataAnalyzerApp::add_menu_command(const QString& label, void (DataAnalyzerApp::*operation)(),
                                           const QString& name, QMenu* menu)
{
    QAction* action = menu ? menu->addAction(label) : menuBar()->addAction(label);
    action->setObjectName(name);
    if (operation) connect(action, &QAction::triggered, this, command(operation));
    menu_actions_ << action;
    return action;
}

void DataAnalyzerApp::connect_command(QPushButton* button, void (DataAnalyzerApp::*operation)())
{
    if (operation) connect(button, &QPushButton::clicked, this, command(operation));
}

void DataAnalyzerApp::build_menu()
{
    // The bar's eight items are commands themselves; the commands beyond them wait in one drop-down menu placed
    // first, so that at the window's 800 pixels every item of the bar shows.
    project_menu_ = menuBar()->addMenu(QStringLiteral("پروژه"));
    project_menu_->setObjectName(QStringLiteral("project_menu"));
    // This is the only item placed in the project menu; all the others below go onto the bar
    // itself.
    add_menu_command(QStringLiteral("آمار توصیفی چند متغیر"), &DataAnalyzerApp::open_data_set_window,
                     QStringLiteral("open_data_set_window"), project_menu_);
    add_menu_command(QStringLiteral("افزودن خانه‌ها"), &DataAnalyzerApp::add_entries,
                     QStringLiteral("add_entries"));
    add_menu_command(QStringLiteral("انتخاب تحلیل‌های آماری"),
                     &DataAnalyzerApp::open_analysis_selection_window,
                     QStringLiteral("open_analysis_selection_window"));
    add_menu_command(QStringLiteral("شخصی‌سازی نمودارها"),
                     &DataAnalyzerApp::open_plot_customization_window,
                     QStringLiteral("open_plot_customization_window"));
    add_menu_command(QStringLiteral("نمایش نمودارها"), &DataAnalyzerApp::open_plot_selection_window,
                     QStringLiteral("open_plot_selection_window"));
    add_menu_command(QStringLiteral("ذخیره نتایج به CSV"), &DataAnalyzerApp::save_results_to_csv,
                     QStringLiteral("save_results_to_csv"));
    // Ctrl+S and Ctrl+O are bound to the menu items, so they run the same wrapped commands as a
    // click.
    add_menu_command(QStringLiteral("ذخیره داده‌ها"), &DataAnalyzerApp::save_data,
                     QStringLiteral("save_data"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    add_menu_command(QStringLiteral("بارگذاری داده‌ها"), &DataAnalyzerApp::load_data,
                     QStringLiteral("load_data"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    add_menu_command(QStringLiteral("خروجی Word"), &DataAnalyzerApp::open_word_export_window,
                     QStringLiteral("open_word_export_window"));
    // The menu bar by F10; the secondary windows' grab holds these keys back as it holds back the menu items.
    new MenuBarKeys(*this, *menuBar());
}

void DataAnalyzerApp::build_results_area(QWidget* central)
{
    result_frame_ = new QFrame(central);
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 10, 0, 10);
    outer->addWidget(result_frame_);
    // The table shares the window's extra height with the value area; it never shows fewer than five rows.
    static_cast<QVBoxLayout*>(central->layout())->addLayout(outer, 1);

    result_tree_ = new ResultsTree(result_frame_);
    result_tree_->setAccessibleName(QStringLiteral("نتایج آماری"));
    const QStringList headings = {QStringLiteral("نام1"), QStringLiteral("مقدار1"), QStringLiteral("نام2"),
                                  QStringLiteral("مقدار2")};
    result_tree_->setColumnCount(4);
    result_tree_->setHeaderLabels(headings);
    result_tree_->setRootIsDecorated(false);
    result_tree_->setItemsExpandable(false);
    result_tree_->setUniformRowHeights(true);
    result_tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    result_tree_->header()->setSectionResizeMode(QHeaderView::Stretch);
    result_tree_->header()->setDefaultAlignment(Qt::AlignCenter);
    result_tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    result_tree_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The minimum height fits the header and five rows. For example, with a font height of 16, a
    // row is 24 pixels; with a header of 30, the minimum is 30 + 5 × 24 + 4 = 154 pixels.
    const int row_height = result_tree_->fontMetrics().height() + 8;
    result_tree_->setMinimumHeight(result_tree_->header()->sizeHint().height() + 5 * row_height + 4);

    // The table's own bar stays hidden; this one stands at the right edge and the two move together.
    result_scroll_ = new QScrollBar(Qt::Vertical, result_frame_);
    QScrollBar* inner = result_tree_->verticalScrollBar();
    // The outer bar follows the inner bar's range and value, and moving the outer bar moves the
    // inner one. The two-way value link settles because a slider emits valueChanged only when its
    // value really changes.
    connect(inner, &QScrollBar::rangeChanged, result_scroll_, &QScrollBar::setRange);
    connect(inner, &QScrollBar::valueChanged, result_scroll_, &QScrollBar::setValue);
    connect(result_scroll_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // Page and single steps are copied only when the inner bar acts, so the outer bar's step sizes
    // match the table's after the first scroll.
    connect(inner, &QScrollBar::actionTriggered, result_scroll_, [this, inner] {
        result_scroll_->setPageStep(inner->pageStep());
        result_scroll_->setSingleStep(inner->singleStep());
    });
    // The current range is copied once, since rangeChanged fires only on later changes.
    result_scroll_->setRange(inner->minimum(), inner->maximum());

    auto* row = new QHBoxLayout(result_frame_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* tree_box = new QVBoxLayout;
    tree_box->setContentsMargins(10, 10, 10, 10);
    tree_box->addWidget(result_tree_);
    read_status_ = new QLabel(result_frame_);
    read_status_->setObjectName(QStringLiteral("read_status"));
    read_status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tree_box->addWidget(read_status_);
    // The table and status line take all the width; the outer scroll bar keeps only its own width
    // at the edge.
    row->addLayout(tree_box, 1);
    row->addWidget(result_scroll_, 0);
}

void DataAnalyzerApp::build_button_bar(QWidget* central)
{
    button_frame_ = new QFrame(central);
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 10, 0, 10);
    outer->addWidget(button_frame_);
    static_cast<QVBoxLayout*>(central->layout())->addLayout(outer, 0);

    auto* row = new QHBoxLayout(button_frame_);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(20);
    calculate_button_ = new QPushButton(QStringLiteral("محاسبه تحلیل‌های آماری"), button_frame_);
    calculate_button_->setObjectName(QStringLiteral("calculate_button"));
    plot_button_ = new QPushButton(QStringLiteral("نمایش نمودارها"), button_frame_);
    plot_button_->setObjectName(QStringLiteral("plot_button"));
    connect_command(calculate_button_, &DataAnalyzerApp::open_analysis_selection_window);
    // Ctrl+Return presses the calculate button from anywhere in the window.
    auto* calculate_key = new QAction(this);
    calculate_key->setObjectName(QStringLiteral("calculate_key"));
    calculate_key->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    addAction(calculate_key);
    // The key runs the same wrapped command as the calculate button, so it too is dropped while
    // long work runs.
    connect(calculate_key, &QAction::triggered, this, command(&DataAnalyzerApp::open_analysis_selection_window));
    row->addWidget(calculate_button_);
    connect_command(plot_button_, &DataAnalyzerApp::open_plot_selection_window);
    row->addWidget(plot_button_);
    // The trailing stretch takes the spare width, so both buttons keep their natural size side by
    // side.
    row->addStretch(1);
    // Tab from the last entry goes on to the buttons, as in a form; the results table follows them.
    setTabOrder(frame_, calculate_button_);
    setTabOrder(calculate_button_, plot_button_);
    setTabOrder(plot_button_, result_tree_);
}

QString DataAnalyzerApp::create_temp_file(const QString& suffix)
{
    return temp_files_->create_temp_file(suffix);
}

void DataAnalyzerApp::cleanup_temp_files()
{
    temp_files_->cleanup_temp_files();
}

// The whole model is reset to count entries, not resized.
void DataAnalyzerApp::create_entries(qint64 count)
{
    // Every rebuild starts afresh: texts and highlights of the old grid are gone.
    entries_->reset(count);
}

// Reads the current texts of every entry; an entry still being edited is not included until
// close_entry_editor commits it.
ValueList DataAnalyzerApp::get_data() const
{
    return read_value_list(entries_->texts());
}

// All eight slots are checked, including the data set window's chart window; only windows that
// exist are destroyed.
void DataAnalyzerApp::destroy_open_windows()
{
    for (WindowSlot* slot :
         {&plot_window(), &word_export_window(), &plot_selection_window(), &analysis_window(), &customization_window(),
          &column_choice_window(), &data_sets_->chart_window(), &data_set_window()}) {
        if (window_exists(*slot)) (*slot)->destroy();
    }
}

// left_event_loop records whether exit was already requested. If a later step throws, the window
// is still hidden; if an earlier step throws, the window stays as it was and the failure goes to
// the console.
void DataAnalyzerApp::on_closing()
{
    bool left_event_loop = false;
    try {
        cleanup_temp_files();
        destroy_open_windows();
        discard_all_figures();
        // exit only asks the event loop to return; the window is hidden and its deletion is left
        // to that loop.
        QCoreApplication::exit(0);
        left_event_loop = true;
        hide();
        deleteLater();
    } catch (...) {
        console_.line(QStringLiteral("خطا در بستن برنامه: %1").arg(describe_exception(std::current_exception())));
        if (left_event_loop) hide();
    }
}

// Because the event is ignored, the window is never closed by Qt itself. When run drops the
// command because long work is under way, the window simply stays open.
void DataAnalyzerApp::closeEvent(QCloseEvent* event)
{
    // The close button runs the orderly shutdown and nothing else; it decides whether the window goes.
    event->ignore();
    run([this] { on_closing(); });
}

// Only a drag of exactly one local file is accepted; several files or a remote address are
// refused.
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
    // The path is read before run and captured by reference, which holds because run finishes
    // before dropEvent returns.
    const QString path = urls.front().toLocalFile();
    run([&] { open_data_file(path); });
}

// The statistics commands decide what a grid change means for the kept results.
void DataAnalyzerApp::grid_changed()
{
    statistics_->grid_changed();
}

// The named operations and the state of each area, kept by its command object.
// clang-format off

WindowSlot& DataAnalyzerApp::plot_window() { return charts_->plot_window(); }
WindowSlot& DataAnalyzerApp::word_export_window() { return reports_->word_export_window(); }
WindowSlot& DataAnalyzerApp::plot_selection_window() { return charts_->plot_selection_window(); }
WindowSlot& DataAnalyzerApp::analysis_window() { return statistics_->window(); }
WindowSlot& DataAnalyzerApp::customization_window() { return charts_->customization_window(); }
WindowSlot& DataAnalyzerApp::column_choice_window() { return data_in_->column_choice_window(); }

void DataAnalyzerApp::add_entries() { data_in_->add_entries(); }
void DataAnalyzerApp::paste_pieces(qsizetype position, const std::vector<QString>& pieces)
    { data_in_->paste_pieces(position, pieces); }
void DataAnalyzerApp::copy_all_values() { data_in_->copy_all_values(); }
void DataAnalyzerApp::clear_all_cells() { data_in_->clear_all_cells(); }
void DataAnalyzerApp::undo_grid_change() { data_in_->undo_grid_change(); }
void DataAnalyzerApp::redo_grid_change() { data_in_->redo_grid_change(); }
void DataAnalyzerApp::load_data() { data_in_->load_data(); }
void DataAnalyzerApp::open_data_file(const QString& path) { data_in_->open_data_file(path); }
void DataAnalyzerApp::import_chosen_column() { data_in_->import_chosen_column(); }
void DataAnalyzerApp::close_column_choice_window() { data_in_->close_column_choice_window(); }

AnalysisOptions& DataAnalyzerApp::analysis_options() { return statistics_->options(); }
const std::vector<Result>& DataAnalyzerApp::results() const { return statistics_->results(); }
void DataAnalyzerApp::calculate() { statistics_->calculate(); }
void DataAnalyzerApp::open_analysis_selection_window() { statistics_->open_analysis_selection_window(); }
void DataAnalyzerApp::confirm_and_calculate() { statistics_->confirm_and_calculate(); }
void DataAnalyzerApp::close_analysis_window() { statistics_->close_analysis_window(); }

QStringList& DataAnalyzerApp::color_options() { return charts_->color_options(); }
PlotSettings& DataAnalyzerApp::plot_settings() { return charts_->plot_settings(); }
ChartCatalogue& DataAnalyzerApp::available_plots() { return charts_->available_plots(); }
ChartSelections& DataAnalyzerApp::selected_plots() { return charts_->selected_plots(); }
std::vector<PlotCanvas>& DataAnalyzerApp::plot_canvases() { return charts_->plot_canvases(); }
void DataAnalyzerApp::open_plot_customization_window() { charts_->open_plot_customization_window(); }
void DataAnalyzerApp::close_customization_window() { charts_->close_customization_window(); }
void DataAnalyzerApp::apply_plot_customizations() { charts_->apply_plot_customizations(); }
void DataAnalyzerApp::open_plot_selection_window() { charts_->open_plot_selection_window(); }
void DataAnalyzerApp::close_plot_selection_window() { charts_->close_plot_selection_window(); }
void DataAnalyzerApp::show_selected_plots() { charts_->show_selected_plots(); }
void DataAnalyzerApp::close_plot_window() { charts_->close_plot_window(); }

ChartSelections& DataAnalyzerApp::selected_word_plots() { return reports_->selected_word_plots(); }
// The reference lets the Word export window set the option in place.
bool& DataAnalyzerApp::word_results_table() { return reports_->word_results_table(); }
void DataAnalyzerApp::save_plots_to_word() { reports_->save_plots_to_word(); }
void DataAnalyzerApp::open_word_export_window() { reports_->open_word_export_window(); }
WindowSlot& DataAnalyzerApp::data_set_window() { return data_sets_->window(); }
void DataAnalyzerApp::open_data_set_window() { data_sets_->open_data_set_window(); }
void DataAnalyzerApp::close_data_set_window() { data_sets_->close_data_set_window(); }
void DataAnalyzerApp::open_data_set_file(const QString& path) { data_sets_->open_data_set_file(path); }
// The texts are moved on to the data-in commands, not copied again.
void DataAnalyzerApp::put_sent_values(std::vector<QString> texts) { data_in_->put_sent_values(std::move(texts)); }
void DataAnalyzerApp::close_word_export_window() { reports_->close_word_export_window(); }
void DataAnalyzerApp::save_selected_plots_to_word() { reports_->save_selected_plots_to_word(); }

// The results CSV and the data file are both handled by the file commands.
void DataAnalyzerApp::save_results_to_csv() { files_->save_results_to_csv(); }
void DataAnalyzerApp::copy_results_table() { files_->copy_results_table(); }
void DataAnalyzerApp::save_data() { files_->save_data(); }
// clang-format on

} // namespace da
