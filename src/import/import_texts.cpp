/*
 * Keeps each of the import's Persian refusal and notice texts in one place, built from a fixed
 * literal with the caller's bound put in place of %1 through QString::arg. refuse turns any of
 * them into a thrown SpreadsheetError, so a refusal ends the import where it is found.
 */
#include "import/import_texts.h"

#include "import/imported_sheet.h"

namespace da {

void refuse(const QString& text)
{
    // toStdString gives the text as UTF-8, which is what SpreadsheetError's what() is documented
    // to hold.
    throw SpreadsheetError(text.toStdString());
}

QString spreadsheet_damaged_text()
{
    return QStringLiteral("فایل صفحه‌گسترده خراب یا ناقص است.");
}

QString not_a_spreadsheet_text()
{
    return QStringLiteral("این فایل صفحه‌گسترده نیست.");
}

QString password_protected_text()
{
    return QStringLiteral("فایل با گذرواژه محافظت شده است.");
}

QString protected_or_old_workbook_text()
{
    return QStringLiteral("فایل با گذرواژه محافظت شده یا در قالب قدیمی xls است.");
}

QString long_cell_text(std::size_t characters)
{
    return QStringLiteral("خانه‌ای از فایل بیش از %1 نویسه متن دارد.").arg(characters);
}

QString too_many_cells_text(std::size_t cells)
{
    // The count goes in as plain decimal digits: too_many_cells_text(max_cells) names 12000000.
    return QStringLiteral("فایل بیش از %1 خانهٔ پر دارد.").arg(cells);
}

QString table_too_large_text(std::size_t cells)
{
    return QStringLiteral("جدول فایل بیش از %1 خانه دارد.").arg(cells);
}

QString row_too_long_text(std::size_t cells)
{
    return QStringLiteral("سطری از فایل بیش از %1 خانه دارد.").arg(cells);
}

QString content_too_large_text(std::int64_t megabytes)
{
    // Callers give megabytes, not bytes: max_inflated_bytes / (1024 * 1024) gives 1024.
    return QStringLiteral(
               "محتوای فایل پس از باز شدن از %1 مگابایت بیشتر می‌شود.")
        .arg(megabytes);
}

QString strings_too_large_text(std::int64_t megabytes)
{
    return QStringLiteral(
               "متن‌های فایل پس از باز شدن از %1 مگابایت بیشتر می‌شود.")
        .arg(megabytes);
}

QString file_too_large_text(std::int64_t megabytes)
{
    return QStringLiteral("فایل بزرگ‌تر از %1 مگابایت است.").arg(megabytes);
}

QString unreadable_utf8_line_text(qsizetype line)
{
    return QStringLiteral("متن فایل در سطر %1 با کدگذاری UTF-8 خوانا نیست.").arg(line);
}

QString windows_1256_notice_text()
{
    // Unlike most texts here, this one is not thrown; it becomes a sheet's notice while the import
    // goes on.
    return QStringLiteral("متن فایل با کدگذاری Windows-1256 خوانده شد.");
}

QString past_last_column_text(std::size_t columns)
{
    return QStringLiteral(
               "سطری از فایل از آخرین ستون برگه (ستون %1) فراتر می‌رود.")
        .arg(columns);
}

QString repeated_cells_text(std::size_t cells)
{
    // The two adjacent literals join into one text before %1 is filled.
    return QStringLiteral("سطرها و ستون‌های تکرارشدهٔ فایل بیش از %1 خانهٔ پر "
                          "می‌سازند.")
        .arg(cells);
}

QString reader_stopped_text()
{
    return QStringLiteral("خواندن فایل متوقف شد.");
}

QString reader_not_started_text()
{
    return QStringLiteral("برنامهٔ خواندن فایل اجرا نشد.");
}

} // namespace da
