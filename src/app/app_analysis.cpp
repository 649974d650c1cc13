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
#include <optional>

namespace da {

void DataAnalyzerApp::calculate()
{
    // The entries are read and the measures computed on a worker; what the window shows changes only afterwards,
    // and not at all when the user cancels.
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
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const Cancelled&) {
        return;
    }
    mark_unread_entries(data);
    if (data.empty()) {
        prompts_.error(this, no_data_entered_text());
        return;
    }
    set_results({});
    try {
        if (failure) std::rethrow_exception(failure);
        if (computation->outliers_examined)
            entries_->set_borders(data.positions, computation->is_outlier, EntryBorder{QStringLiteral("red"), 2},
                                  EntryBorder{QStringLiteral("#979DA2"), 1});
        set_results(std::move(computation->results));
    } catch (const InvalidInput& invalid) {
        prompts_.error(this, QString::fromUtf8(invalid.what()));
    } catch (...) {
        prompts_.error(this, QStringLiteral("خطای غیرمنتظره: %1").arg(describe_exception(std::current_exception())));
    }
}

void DataAnalyzerApp::set_results(std::vector<Result> results)
{
    results_ = std::move(results);
    result_tree_->clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& row : layout_result_rows(results_))
        items << new QTreeWidgetItem(QStringList{row[0], row[1], row[2], row[3]});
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
