#include "app/statistics_commands.h"

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"

#include "analysis/ui/analysis_window.h"
#include "import/data_in.h"
#include "values/ui/app_theme.h"
#include "values/ui/entry_model.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <exception>
#include <memory>
#include <new>
#include <optional>

namespace da {

namespace {

QString stale_results_text()
{
    return QStringLiteral(
        "نتایج مربوط به داده‌های قبلی است؛ دوباره محاسبه کنید.");
}

} // namespace

StatisticsCommands::StatisticsCommands(DataAnalyzerApp& app) : app_(app) {}

void StatisticsCommands::calculate()
{
    // The entries are read and the measures computed on a worker, into locals; what the window shows changes only
    // afterwards, and not at all when the user cancels or memory runs out.
    app_.close_entry_editor();
    const AnalysisOptions options = options_;
    ValueList data;
    std::optional<Computation> computation;
    std::exception_ptr failure;
    try {
        const EntryTexts texts = app_.entries().snapshot();
        run_long_work(app_.prompts(), &app_, computing_title(), [&](Progress& progress) {
            data = read_value_list(*texts, &progress);
            if (data.empty()) return;
            try {
                computation = compute_results(options, data.values, &progress);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::bad_alloc&) {
                throw; // the command boundary shows the memory box
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const Cancelled&) {
        return;
    }
    if (data.empty()) {
        mark_unread_entries(data);
        app_.prompts().error(&app_, no_data_entered_text());
        return;
    }
    if (failure) {
        stale_ = false;
        mark_unread_entries(data);
        set_results({}, {});
        try {
            std::rethrow_exception(failure);
        } catch (const InvalidInput& invalid) {
            app_.prompts().error(&app_, QString::fromUtf8(invalid.what()));
        } catch (...) {
            app_.prompts().error(
                &app_, QStringLiteral("خطای غیرمنتظره: %1").arg(describe_exception(std::current_exception())));
        }
        return;
    }
    const EntryBorder outlier{QStringLiteral("red"), 2};
    const EntryBorder examined{QStringLiteral("#979DA2"), 1};
    app_.entries().prepare_borders({outlier, examined});
    ResultTableRows rows = result_table_rows(computation->results);
    stale_ = false; // the results about to be shown are of these entries
    mark_unread_entries(data);
    if (computation->outliers_examined)
        app_.entries().set_borders(data.positions, computation->is_outlier, outlier, examined);
    set_results(std::move(computation->results), std::move(rows));
    focus_first_result();
}

void StatisticsCommands::focus_first_result()
{
    // The keyboard goes where the answer is; the line under the table, when it says something, is announced after.
    QTreeWidget* tree = app_.result_tree();
    if (tree->topLevelItemCount() == 0) return;
    tree->setCurrentIndex(tree->model()->index(0, 0));
    tree->setFocus(Qt::OtherFocusReason);
    QLabel* status = app_.read_status();
    if (status->text().isEmpty() || !QAccessible::isActive()) return;
    QMetaObject::invokeMethod(
        status,
        [status] {
            QAccessibleEvent shown(status, QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&shown);
        },
        Qt::QueuedConnection);
}

StatisticsCommands::ResultTableRows StatisticsCommands::result_table_rows(const std::vector<Result>& results)
{
    // The window shows the table's rows two to a row: label and value of one result, then of the next; an odd last
    // result is followed by two empty cells.
    const ResultsTable table = results_table(results);
    ResultTableRows rows;
    rows.reserve((table.rows.size() + 1) / 2);
    for (std::size_t i = 0; i < table.rows.size(); i += 2) {
        QStringList texts;
        for (std::size_t k = i; k < i + 2; ++k) {
            for (int column = 0; column < 2; ++column)
                texts << (k < table.rows.size() ? table.rows[k][std::size_t(column)].text : QString());
        }
        rows.push_back(std::make_unique<QTreeWidgetItem>(texts));
    }
    return rows;
}

void StatisticsCommands::set_results(std::vector<Result> results, ResultTableRows rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    results_ = std::move(results);
    stale_ = false;
    // The table takes the window's colours again.
    app_.result_tree()->setPalette(QPalette());
    app_.result_tree()->clear();
    for (auto& row : rows)
        items << row.release();
    app_.result_tree()->addTopLevelItems(items);
}

void StatisticsCommands::mark_unread_entries(const ValueList& data)
{
    // The list and the border's place are made before any mark changes.
    const std::vector<qsizetype>& unread = data.unread;
    const std::vector<bool> marks(unread.size(), true);
    EntryModel& entries = app_.entries();
    entries.prepare_borders({unread_entry_border});
    entries.clear_border(unread_entry_border);
    entries.set_borders(unread, marks, unread_entry_border, unread_entry_border);
    if (stale_)
        app_.read_status()->setText(stale_results_text());
    else if (unread.empty())
        app_.read_status()->clear();
    else
        app_.read_status()->setText(unread_entries_text(data.values.size(), unread.size()));
}

void StatisticsCommands::grid_changed()
{
    if (stale_)
        app_.read_status()->setText(stale_results_text());
    else
        app_.read_status()->clear();
}

void StatisticsCommands::watch_entries()
{
    EntryModel* entries = &app_.entries();
    // Borders change with every computation; only a change of texts or of the count makes the results old.
    QObject::connect(entries, &EntryModel::dataChanged, &app_,
                     [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                         if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                             entries_changed();
                     });
    QObject::connect(entries, &EntryModel::modelReset, &app_, [this] { entries_changed(); });
    QObject::connect(entries, &EntryModel::rowsInserted, &app_, [this] { entries_changed(); });
    QObject::connect(entries, &EntryModel::rowsRemoved, &app_, [this] { entries_changed(); });
}

void StatisticsCommands::entries_changed()
{
    if (stale_ || results_.empty()) return;
    stale_ = true;
    QTreeWidget* tree = app_.result_tree();
    // Every cell, the selected one too, is drawn in the disabled colours; the table stays enabled for the keyboard.
    const QColor faded = tree->palette().color(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        for (int column = 0; column < tree->columnCount(); ++column)
            item->setForeground(column, faded);
    }
    tree->setPalette(faded_palette(tree->palette()));
    app_.read_status()->setText(stale_results_text());
}

void StatisticsCommands::open_analysis_selection_window()
{
    if (app_.windows().focus_if_open(window_)) return;
    SecondaryWindow* window =
        app_.windows().create(window_, QStringLiteral("انتخاب تحلیل‌های آماری"), QSize(350, 550),
                              app_.command(*this, &StatisticsCommands::close_analysis_window));
    const AnalysisWindowParts parts = build_analysis_selection_contents(window, options_);
    parts.confirm->setDefault(true);
    QObject::connect(parts.confirm, &QPushButton::clicked, &app_,
                     app_.command(*this, &StatisticsCommands::confirm_and_calculate));
    QObject::connect(parts.cancel, &QPushButton::clicked, &app_,
                     app_.command(*this, &StatisticsCommands::close_analysis_window));
    window->show();
}

void StatisticsCommands::confirm_and_calculate()
{
    // The window is gone before anything else happens.
    app_.windows().close(window_);
    const bool any_selected =
        std::any_of(options_.begin(), options_.end(), [](const auto& option) { return option.second; });
    if (!any_selected) {
        app_.prompts().warning(&app_, QStringLiteral("لطفاً حداقل یک تحلیل آماری را انتخاب کنید."));
        return;
    }
    calculate();
}

void StatisticsCommands::close_analysis_window()
{
    app_.windows().close(window_);
}

} // namespace da
