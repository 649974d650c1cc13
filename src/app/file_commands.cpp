/*
 * Saves the main results table as CSV, puts it on the clipboard as HTML and tab-separated text,
 * and writes the entry grid's data to a JSON file. The data file is written on the worker thread
 * under the progress dialog, through an atomic file writer that is committed only after the work
 * returns without a throw.
 */
#include "app/file_commands.h"

#include "app/app_outputs.h"
#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"

#include "reports/data_file.h"
#include "reports/output_texts.h"
#include "reports/results_clipboard.h"
#include "values/atomic_file.h"
#include "values/ui/entry_model.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace da {

namespace {

QString described_failure(Console& console)
{
    return failure_for_message(console);
}

} // namespace

FileCommands::FileCommands(DataAnalyzerApp& app) : app_(app) {}

void FileCommands::save_results_to_csv()
{
    save_results_table(app_, &app_, results_table(app_.results()));
}

void FileCommands::save_data()
{
    Prompts& prompts = app_.prompts();
    const auto path = prompts.save_file_name(&app_, {json_files_filter(), all_files_filter()}, QStringLiteral(".json"));
    if (!path) return;
    app_.close_entry_editor();
    try {
        // The lambda captures this snapshot by reference; that is sound because save_in_background
        // returns only once the worker has finished.
        const EntryTexts texts = app_.entries().snapshot();
        save_in_background(prompts, &app_, *path, [&texts](AtomicFileWriter& writer, Progress& progress) {
            // Reading the entries takes about a third of the time, writing the rest.
            progress.set_span(0.0, 0.3);
            const ValueList data = read_value_list(*texts, &progress);
            progress.set_span(0.3, 1.0);
            save_data_file(writer, data.values, &progress);
        });
    } catch (...) {
        // A cancel ends silently, with neither the error nor the success message.
        if (ended_by_cancel()) return;
        prompts.error(
            &app_, QStringLiteral("خطا در ذخیره داده‌ها: %1").arg(described_failure(app_.console())));
        return;
    }
    prompts.information(&app_, QStringLiteral("داده‌ها با موفقیت ذخیره شدند."));
}

void FileCommands::copy_results_table()
{
    const ResultsTable table = results_table(app_.results());
    // The clipboard takes ownership of the MIME data, so it is not deleted here.
    auto* data = new QMimeData;
    data->setHtml(results_html(table));
    data->setText(results_tab_separated(table));
    QApplication::clipboard()->setMimeData(data);
}

} // namespace da
