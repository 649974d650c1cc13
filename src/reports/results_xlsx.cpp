#include "reports/results_xlsx.h"

#include "reports/atomic_file.h"
#include "reports/results_table.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace da {

namespace {

struct WorkbookDeleter
{
    // workbook_close writes and frees; a workbook given up on is closed too, its file then deleted with its folder.
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

void check(lxw_error error, const char* what)
{
    if (error != LXW_NO_ERROR)
        throw XlsxError(std::string("cannot write the workbook (") + what + "): " + lxw_strerror(error));
}

// Excel's column width is counted in characters of the default font; a little room on either side.
double column_width(qsizetype longest)
{
    return std::clamp(double(longest) * 1.1 + 2, 8.0, 100.0);
}

} // namespace

std::optional<WorkbookNumber> workbook_number(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^-?([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch match = plain.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // A double keeps 15 significant decimal digits exactly; a longer text would come back different.
    QString digits = match.captured(1) + match.captured(2);
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits.size() > 15) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    if (value == 0 && text.startsWith(u'-')) return std::nullopt;
    return WorkbookNumber{value, int(match.captured(2).size())};
}

QByteArray format_results_xlsx(const std::vector<ResultRow>& rows)
{
    // libxlsxwriter writes to a named file only: a private folder in the temporary directory holds it.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw XlsxError("cannot make a temporary folder for the workbook: " + folder.errorString().toStdString());
    const QString path = folder.filePath(QStringLiteral("results.xlsx"));
    const QByteArray native_path = QFile::encodeName(QDir::toNativeSeparators(path));
    const QByteArray native_folder = QFile::encodeName(QDir::toNativeSeparators(folder.path()));

    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(native_folder.constData());
    lxw_workbook* raw = workbook_new_opt(native_path.constData(), &options);
    if (!raw) throw XlsxError("cannot start the workbook");
    std::unique_ptr<lxw_workbook, WorkbookDeleter> workbook(raw);

    const QByteArray sheet_name = QStringLiteral("نتایج").toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(raw, sheet_name.constData());
    if (!sheet) throw XlsxError("cannot add the sheet");
    worksheet_right_to_left(sheet);

    lxw_format* bold = workbook_add_format(raw);
    format_set_bold(bold);
    // One number format per count of decimals, made as needed.
    std::vector<lxw_format*> decimals_formats;
    auto number_format = [&](int decimals) {
        if (decimals_formats.size() <= std::size_t(decimals)) decimals_formats.resize(std::size_t(decimals) + 1);
        lxw_format*& format = decimals_formats[std::size_t(decimals)];
        if (!format) {
            format = workbook_add_format(raw);
            const QByteArray code = decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
            format_set_num_format(format, code.constData());
        }
        return format;
    };

    const QString name_heading = result_name_heading();
    const QString value_heading = result_value_heading();
    check(worksheet_write_string(sheet, 0, 0, name_heading.toUtf8().constData(), bold), "header");
    check(worksheet_write_string(sheet, 0, 1, value_heading.toUtf8().constData(), bold), "header");
    qsizetype longest_name = name_heading.size();
    qsizetype longest_value = value_heading.size();
    lxw_row_t row = 1;
    for (const auto& [name, value] : result_pairs(rows)) {
        check(worksheet_write_string(sheet, row, 0, name.toUtf8().constData(), nullptr), "name");
        if (const auto number = workbook_number(value))
            check(worksheet_write_number(sheet, row, 1, number->value, number_format(number->decimals)), "value");
        else
            check(worksheet_write_string(sheet, row, 1, value.toUtf8().constData(), nullptr), "value");
        longest_name = std::max(longest_name, name.size());
        longest_value = std::max(longest_value, value.size());
        ++row;
    }
    check(worksheet_set_column(sheet, 0, 0, column_width(longest_name), nullptr), "column width");
    check(worksheet_set_column(sheet, 1, 1, column_width(longest_value), nullptr), "column width");

    check(workbook_close(workbook.release()), "close");
    return read_whole_file(path);
}

void save_results_xlsx(const QString& path, const std::vector<ResultRow>& rows)
{
    write_file_atomically(path, format_results_xlsx(rows));
}

} // namespace da
