/*
 * Turns what a load reports into what the user sees, with no state shared between the functions.
 * decide_import scans the imported sheets once and either refuses the file, names the one column
 * to take, or leaves the choice open. The text helpers build the Persian messages from the counts
 * the import gathered. data_file_failure_description sorts a stored failure by its type.
 */
#include "import/data_in.h"

#include "import/data_file_read.h"
#include "values/atomic_file.h"

#include <QStringList>

#include <algorithm>

namespace da {

QString load_error_text(const QString& description)
{
    return QStringLiteral("خطا در بارگذاری داده‌ها: %1").arg(description);
}

QString data_file_failure_description(std::exception_ptr failure)
{
    try {
        // Rethrowing lets the catch clauses sort the failure by type. A DataFileError or
        // FileRefused supplies its own description, and any other exception gets the generic text.
        std::rethrow_exception(failure);
    } catch (const DataFileError& e) {
        return e.description();
    } catch (const FileRefused& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("فایل را نمی‌توان خواند.");
    }
}

ImportDecision decide_import(std::span<const ImportedSheet> sheets)
{
    std::size_t used_columns = 0;
    std::optional<ColumnPosition> with_numbers;
    // with_numbers ends as the last column with values, in sheet-then-column order. It is returned
    // only when exactly one column is used, and then it must be that column, since holding a value
    // makes a column used.
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        for (std::size_t c = 0; c < sheets[s].columns.size(); ++c) {
            const ImportedColumn& column = sheets[s].columns[c];
            if (column.count() > 0 || column.left_out > 0 || !column.header.isEmpty()) ++used_columns;
            if (column.count() > 0) with_numbers = ColumnPosition{s, c};
        }
    }
    if (used_columns == 0) return {QStringLiteral("برگه خالی است."), std::nullopt};
    if (!with_numbers) {
        // One column of formulas without their values says so.
        if (used_columns == 1)
            for (const ImportedSheet& sheet : sheets)
                for (const ImportedColumn& column : sheet.columns)
                    if (column.formulas > 0) return {no_numbers_in_column_text(column), std::nullopt};
        return {QStringLiteral("هیچ عددی در برگه نیست."), std::nullopt};
    }
    // One sheet holding one column of numbers goes straight in.
    if (sheets.size() == 1 && used_columns == 1) return {{}, with_numbers};
    // Several sheets or several used columns give an empty refusal and no position, so a column
    // must be chosen. For example, two sheets with one column each count two used columns.
    return {};
}

QString no_numbers_in_column_text()
{
    return QStringLiteral("هیچ عددی در این ستون نیست.");
}

QString no_numbers_in_column_text(const ImportedColumn& column)
{
    // Every cell left out is a formula stored without its value (or empty): the user is told how many there are.
    if (column.count() == 0 && column.formulas > 0 && column.left_out == column.blank)
        return QStringLiteral("هیچ عددی در این ستون نیست؛ %1 خانهٔ فرمول بدون نتیجه کنار گذاشته شد.")
            .arg(column.formulas);
    return no_numbers_in_column_text();
}

QString imported_values_text(std::size_t count, std::size_t left_out, std::size_t blank)
{
    // Blank cells are counted among the left-out ones, and the clamp keeps a larger blank count
    // from wrapping. With left_out 5 and blank 2 this gives 3 not-numbers; with blank 7 it gives
    // 0, and {b} shows 5.
    const std::size_t not_numbers = left_out - std::min(blank, left_out);
    QString text;
    if (not_numbers == 0 && blank == 0)
        text = QStringLiteral("{n} مقدار وارد شد.");
    else if (blank == 0)
        text = QStringLiteral("{n} مقدار وارد شد؛ {m} خانهٔ غیرعددی کنار گذاشته شد.");
    else if (not_numbers == 0)
        text = QStringLiteral("{n} مقدار وارد شد؛ {b} خانهٔ خالی کنار گذاشته شد.");
    else
        text = QStringLiteral("{n} مقدار وارد شد؛ {m} خانهٔ غیرعددی و {b} خانهٔ خالی کنار گذاشته شد.");
    // replace fills each named placeholder wherever it stands in the chosen sentence.
    return text.replace(QStringLiteral("{n}"), QString::number(count))
        .replace(QStringLiteral("{m}"), QString::number(not_numbers))
        .replace(QStringLiteral("{b}"), QString::number(std::min(blank, left_out)));
}

QString reading_notice_text(std::span<const ImportedSheet> sheets)
{
    QStringList lines;
    // Notices keep their first-seen order and appear once each, so sheets decoded from the same
    // code page give one line.
    for (const ImportedSheet& sheet : sheets)
        if (!sheet.notice.isEmpty() && !lines.contains(sheet.notice)) lines << sheet.notice;
    return lines.join(u'\n');
}

QString unread_entries_text(std::size_t read, std::size_t unread)
{
    return QStringLiteral("{n} مقدار خوانده شد؛ {m} خانه خوانده نشد.")
        .replace(QStringLiteral("{n}"), QString::number(read))
        .replace(QStringLiteral("{m}"), QString::number(unread));
}

} // namespace da
