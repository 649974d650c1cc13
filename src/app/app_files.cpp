// The file commands of the main window: the results CSV and the data file.

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/long_work.h"
#include "app/prompts.h"

#include "reports/atomic_file.h"
#include "reports/data_file.h"
#include "reports/output_texts.h"
#include "reports/results_csv.h"
#include "reports/results_xlsx.h"
#include "values/ui/entry_model.h"

namespace da {

namespace {

// The filters offered by the file dialogs; spreadsheet_files groups the spreadsheet and text
// extensions that the load dialog offers next to JSON.
const FileFilter all_files{QStringLiteral("All files"), QStringLiteral("*.*")};
const FileFilter csv_files{QStringLiteral("CSV files"), QStringLiteral("*.csv")};
const FileFilter xlsx_files{QStringLiteral("Excel workbooks"), QStringLiteral("*.xlsx")};
const FileFilter json_files{QStringLiteral("JSON files"), QStringLiteral("*.json")};
const FileFilter spreadsheet_files{QStringLiteral("Spreadsheets"), QStringLiteral("*.xlsx *.ods *.csv *.tsv *.txt")};

// Meaningful only inside a catch handler, where std::current_exception refers to the exception
// being handled.
QString described_failure()
{
    return describe_exception(std::current_exception());
}

} // namespace

void DataAnalyzerApp::save_results_to_csv()
{
    // The chosen name picks the format: "out.XLSX" gives a workbook, and "out.txt" or "out" gives
    // CSV.
    const auto path = prompts_.save_file_name(this, {csv_files, xlsx_files, all_files}, QStringLiteral(".csv"));
    if (!path) return;
    const bool workbook = path->endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    // The table is built from results_ here, before the worker starts, so the worker only formats
    // and writes it.
    const ResultsTable table = results_table(results_);
    try {
        save_in_background(this, *path, [&](AtomicFileWriter& writer, Progress&) {
            const QByteArray bytes = workbook ? format_results_xlsx(table) : format_results_csv(table);
            writer.write(bytes.constData(), bytes.size());
        });
    } catch (...) {
        // A cancel ends quietly; any other failure names the format in its box, followed by the
        // described exception.
        if (ended_by_cancel()) return;
        prompts_.error(this, (workbook ? xlsx_save_failure_text() : csv_save_failure_text()).arg(described_failure()));
        return;
    }
    prompts_.information(this, workbook ? QStringLiteral("نتایج با موفقیت در فایل Excel ذخیره شد.")
                                        : QStringLiteral("نتایج با موفقیت در فایل CSV ذخیره شد."));
}

void DataAnalyzerApp::save_data()
{
    const auto path = prompts_.save_file_name(this, {json_files, all_files}, QStringLiteral(".json"));
    if (!path) return;
    // The entry being edited is closed before the entries are read on the worker.
    close_entry_editor();
    try {
        save_in_background(this, *path, [this](AtomicFileWriter& writer, Progress& progress) {
            // Reading the entries takes about a third of the time, writing the rest.
            progress.set_span(0.0, 0.3);
            const ValueList data = read_value_list(entries_->texts(), &progress);
            progress.set_span(0.3, 1.0);
            // Only the values that were read are written, not the raw entry texts.
            save_data_file(writer, data.values, &progress);
        });
    } catch (...) {
        if (ended_by_cancel()) return;
        prompts_.error(this, QStringLiteral("خطا در ذخیره داده‌ها: %1").arg(described_failure()));
        return;
    }
    prompts_.information(this, QStringLiteral("داده‌ها با موفقیت ذخیره شدند."));
}

void DataAnalyzerApp::load_data()
{
    const auto path = prompts_.open_file_name(this, {json_files, spreadsheet_files, all_files});
    if (!path) return;
    // The load dialog's filter does not decide the reader: open_data_file looks at the file's
    // first bytes to choose between spreadsheet import and the JSON reader.
    open_data_file(*path);
}

} // namespace da
