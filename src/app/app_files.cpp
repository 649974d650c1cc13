// The file commands of the main window: the results CSV and the data file.

#include "app/command_guard.h"
#include "app/console.h"
#include "app/data_analyzer_app.h"
#include "app/prompts.h"

#include "reports/data_file.h"
#include "reports/results_csv.h"
#include "reports/results_xlsx.h"
#include "values/ui/entry_model.h"

namespace da {

namespace {

const FileFilter all_files{QStringLiteral("All files"), QStringLiteral("*.*")};
const FileFilter csv_files{QStringLiteral("CSV files"), QStringLiteral("*.csv")};
const FileFilter xlsx_files{QStringLiteral("Excel workbooks"), QStringLiteral("*.xlsx")};
const FileFilter json_files{QStringLiteral("JSON files"), QStringLiteral("*.json")};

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
    } catch (...) {
        prompts_.error(this, QStringLiteral("خطا در ذخیره داده‌ها: %1").arg(described_failure()));
        return;
    }
    prompts_.information(this, QStringLiteral("داده‌ها با موفقیت ذخیره شدند."));
}

void DataAnalyzerApp::load_data()
{
    const auto path = prompts_.open_file_name(this, {json_files, all_files});
    if (!path) return;
    const QString error_prefix = QStringLiteral("خطا در بارگذاری داده‌ها: %1");
    std::vector<QString> items;
    try {
        // Items beyond the last entry are dropped, so only as many are made as there are entries.
        items = load_data_file_items(*path, static_cast<std::size_t>(entries_->count()));
    } catch (const DataFileNotAContainer&) {
        // The document was read but gives no items: the entries have been cleared by then.
        entries_->replace_texts({});
        prompts_.error(this, error_prefix.arg(described_failure()));
        return;
    } catch (...) {
        prompts_.error(this, error_prefix.arg(described_failure()));
        return;
    }
    entries_->replace_texts(std::move(items));
    prompts_.information(this, QStringLiteral("داده‌ها با موفقیت بارگذاری شدند."));
}

} // namespace da
