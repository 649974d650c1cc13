// The statistics commands of the main window: the computation and the analysis selection window.

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"

#include "analysis/ui/analysis_window.h"
#include "values/ui/entry_model.h"

#include <QPushButton>
#include <QTreeWidget>

#include <exception>
#include <memory>
#include <new>
#include <optional>

namespace da {

void DataAnalyzerApp::calculate()
{
    // The entries are read and the measures computed on a worker, into locals; what the window shows changes only
    // afterwards, and not at all when the user cancels or memory runs out.
    close_entry_editor();
    const AnalysisOptions options = analysis_options;
    ValueList data;
    std::optional<Computation> computation;
    std::exception_ptr failure;
    try {
        run_long_work(this, computing_title(), [&](Progress& progress) {
            data = read_value_list(entries_->texts(), &progress);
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
        prompts_.error(this, no_data_entered_text());
        return;
    }
    if (failure) {
        mark_unread_entries(data);
        set_results({}, {});
        try {
            std::rethrow_exception(failure);
        } catch (const InvalidInput& invalid) {
            prompts_.error(this, QString::fromUtf8(invalid.what()));
        } catch (...) {
            prompts_.error(this,
                           QStringLiteral("خطای غیرمنتظره: %1").arg(describe_exception(std::current_exception())));
        }
        return;
    }
    const EntryBorder outlier{QStringLiteral("red"), 2};
    const EntryBorder examined{QStringLiteral("#979DA2"), 1};
    entries_->prepare_borders({outlier, examined});
    ResultTableRows rows = result_table_rows(computation->results);
    mark_unread_entries(data);
    if (computation->outliers_examined)
        entries_->set_borders(data.positions, computation->is_outlier, outlier, examined);
    set_results(std::move(computation->results), std::move(rows));
}

DataAnalyzerApp::ResultTableRows DataAnalyzerApp::result_table_rows(const std::vector<Result>& results)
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

void DataAnalyzerApp::set_results(std::vector<Result> results, ResultTableRows rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    results_ = std::move(results);
    result_tree_->clear();
    for (auto& row : rows)
        items << row.release();
    result_tree_->addTopLevelItems(items);
}

void DataAnalyzerApp::open_analysis_selection_window()
{
    if (windows_.focus_if_open(analysis_window)) return;
    SecondaryWindow* window =
        windows_.create(analysis_window, QStringLiteral("انتخاب تحلیل‌های آماری"), QSize(350, 550),
                        command(&DataAnalyzerApp::close_analysis_window));
    const AnalysisWindowParts parts = build_analysis_selection_contents(window, analysis_options);
    parts.confirm->setDefault(true);
    connect(parts.confirm, &QPushButton::clicked, this, command(&DataAnalyzerApp::confirm_and_calculate));
    connect(parts.cancel, &QPushButton::clicked, this, command(&DataAnalyzerApp::close_analysis_window));
    window->show();
}

void DataAnalyzerApp::confirm_and_calculate()
{
    // The window is gone before anything else happens.
    windows_.close(analysis_window);
    const bool any_selected =
        std::any_of(analysis_options.begin(), analysis_options.end(), [](const auto& option) { return option.second; });
    if (!any_selected) {
        prompts_.warning(this, QStringLiteral("لطفاً حداقل یک تحلیل آماری را انتخاب کنید."));
        return;
    }
    calculate();
}

void DataAnalyzerApp::close_analysis_window()
{
    windows_.close(analysis_window);
}

} // namespace da
