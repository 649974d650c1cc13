/*
 * Returns the fixed Persian messages about saved outputs. Three of them carry a %1 for the
 * caller's failure text, and charts_not_drawn_text fills its two placeholders with the missing and
 * chosen counts, missing first.
 */
#include "reports/output_texts.h"

namespace da {

QString csv_save_failure_text()
{
    return QStringLiteral("خطا در ذخیره فایل CSV: %1");
}

QString xlsx_save_failure_text()
{
    return QStringLiteral("خطا در ذخیره فایل Excel: %1");
}

QString workbook_not_made_text()
{
    return QStringLiteral("فایل Excel ساخته نشد.");
}

QString file_save_failure_text()
{
    return QStringLiteral("خطا در ذخیره فایل: %1");
}

QString no_chart_data_text()
{
    return QStringLiteral("هیچ داده‌ای برای رسم نمودار وجود ندارد.");
}

QString nothing_drawn_text()
{
    return QStringLiteral("هیچ نموداری رسم نشد؛ فایل ذخیره نشد.");
}

QString charts_not_drawn_text(std::size_t missing, std::size_t chosen)
{
    return QStringLiteral("%1 نمودار از %2 نمودار رسم نشد.").arg(missing).arg(chosen);
}

} // namespace da
