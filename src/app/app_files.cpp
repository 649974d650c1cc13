// The file commands of the main window: the results CSV and the data file.

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"

#include "reports/data_file.h"
#include "reports/results_csv.h"
#include "reports/results_xlsx.h"
#include "values/ui/entry_model.h"

#include <new>

namespace da {

namespace {

const FileFilter all_files{QStringLiteral("All files"), QStringLiteral("*.*")};
const FileFilter csv_files{QStringLiteral("CSV files"), QStringLiteral("*.csv")};
const FileFilter xlsx_files{QStringLiteral("Excel workbooks"), QStringLiteral("*.xlsx")};
const FileFilter json_files{QStringLiteral("JSON files"), QStringLiteral("*.json")};
const FileFilter spreadsheet_files{QStringLiteral("Spreadsheets"), QStringLiteral("*.xlsx *.ods *.csv *.tsv *.txt")};

QString described_failure()
{
    return describe_exception(std::current_exception());
}

} // namespace

void DataAnalyzerApp::save_results_to_csv()
{
    const auto path = prompts_.save_file_name(this, {csv_files, xlsx_files, all_files}, QStringLiteral(".csv"));
    if (!path) return;
    const bool workbook = path->endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
    try {
        if (workbook)
            save_results_xlsx(*path, layout_result_rows(results_));
        else
            save_results_csv(*path, layout_result_rows(results_));
    } catch (const std::bad_alloc&) {
        throw; // the command boundary shows the memory box
    } catch (...) {
        prompts_.error(this, (workbook ? QStringLiteral("خطا در ذخیره فایل Excel: %1")
                                       : QStringLiteral("خطا در ذخیره فایل CSV: %1"))
                                 .arg(described_failure()));
        return;
    }
    prompts_.information(this, workbook ? QStringLiteral("نتایج با موفقیت در فایل Excel ذخیره شد.")
                                        : QStringLiteral("نتایج با موفقیت در فایل CSV ذخیره شد."));
}

void DataAnalyzerApp::save_data()
{
    const ValueList data = get_data();
    const auto path = prompts_.save_file_name(this, {json_files, all_files}, QStringLiteral(".json"));
    if (!path) return;
    try {
        save_data_file(*path, data.values);
    } catch (const std::bad_alloc&) {
        throw; // the command boundary shows the memory box
    } catch (...) {
        prompts_.error(this, QStringLiteral("خطا در ذخیره داده‌ها: %1").arg(described_failure()));
        return;
    }
    prompts_.information(this, QStringLiteral("داده‌ها با موفقیت ذخیره شدند."));
}

void DataAnalyzerApp::load_data()
{
    const auto path = prompts_.open_file_name(this, {json_files, spreadsheet_files, all_files});
    if (!path) return;
    open_data_file(*path);
}

} // namespace da
