#include "reports/results_xlsx.h"

#include "values/atomic_file.h"
#include "values/number_forms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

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

// Excel keeps at most this many characters in a cell.
constexpr qsizetype max_cell_characters = 32767;

// A list too long for its cell, written to a sheet of its own.
struct SpilledList
{
    std::size_t row = 0; // in the table
    std::size_t column = 0;
    QString sheet;
};

// The sheet of a list: the name of its row (the name of its result), made a valid sheet name and distinct from the
// names already taken.
QString spill_sheet_name(const QString& row_name, std::set<QString>& taken)
{
    QString base = row_name.trimmed();
    for (QChar& c : base) {
        if (QStringLiteral("[]:*?/\\").contains(c)) c = u' ';
    }
    if (base.isEmpty() || base.startsWith(u'\'') || base.endsWith(u'\'')) base = QStringLiteral("list");
    base.truncate(LXW_SHEETNAME_MAX);
    QString name = base;
    for (int n = 2; taken.contains(name); ++n) {
        const QString suffix = QStringLiteral(" %1").arg(n);
        name = base.left(LXW_SHEETNAME_MAX - suffix.size()) + suffix;
    }
    taken.insert(name);
    return name;
}

// The list one number to a row, right to left like the results; past Excel's last row it goes on in the next
// column. A number that is not finite is written as the table writes it, as text.
void write_list_sheet(lxw_workbook* workbook, const QString& name, const std::vector<double>& list)
{
    const QByteArray sheet_name = name.toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheet_name.constData());
    if (!sheet) throw XlsxError("cannot add the sheet of a list");
    worksheet_right_to_left(sheet);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto row = lxw_row_t(i % LXW_ROW_MAX);
        const auto column = lxw_col_t(i / LXW_ROW_MAX);
        if (std::isfinite(list[i]))
            check(worksheet_write_number(sheet, row, column, list[i], nullptr), "list number");
        else
            check(worksheet_write_string(sheet, row, column, format_round_trip(list[i]).toUtf8().constData(), nullptr),
                  "list text");
    }
    check(worksheet_set_column(sheet, 0, lxw_col_t((list.size() - 1) / LXW_ROW_MAX), 24, nullptr), "column width");
}

// Excel's column width is counted in characters of the default font; a little room on either side.
double column_width(qsizetype longest)
{
    return std::clamp(double(longest) * 1.1 + 2, 8.0, 100.0);
}

} // namespace

QByteArray format_results_xlsx(const ResultsTable& table)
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
    auto number_format = [&](int shown) {
        const int decimals = std::clamp(shown, 0, 30);
        if (decimals_formats.size() <= std::size_t(decimals)) decimals_formats.resize(std::size_t(decimals) + 1);
        lxw_format*& format = decimals_formats[std::size_t(decimals)];
        if (!format) {
            format = workbook_add_format(raw);
            const QByteArray code = decimals == 0 ? QByteArray("0") : "0." + QByteArray(decimals, '0');
            format_set_num_format(format, code.constData());
        }
        return format;
    };

    std::vector<qsizetype> longest;
    const auto fit = [&longest](std::size_t column, const QString& text) {
        if (longest.size() <= column) longest.resize(column + 1, 0);
        longest[column] = std::max(longest[column], text.size());
    };
    for (std::size_t c = 0; c < table.heading.size(); ++c) {
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), table.heading[c].toUtf8().constData(), bold), "heading");
        fit(c, table.heading[c]);
    }
    // A list longer than a cell holds (the outliers of millions of values) goes to a sheet of its own, which the
    // cell names.
    std::vector<SpilledList> spilled;
    std::set<QString> taken{QStringLiteral("نتایج")};
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& cells = table.rows[r];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (cells[c].list.empty() || cells[c].text.size() <= max_cell_characters) continue;
            spilled.push_back({r, c, spill_sheet_name(cells.front().text, taken)});
        }
    }
    lxw_row_t row = 1;
    auto next_spilled = spilled.begin();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& cells = table.rows[r];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const TableCell& cell = cells[c];
            if (next_spilled != spilled.end() && next_spilled->row == r && next_spilled->column == c) {
                const QString text =
                    QStringLiteral("%1 مقدار در برگهٔ «%2»").arg(cell.list.size()).arg(next_spilled->sheet);
                check(worksheet_write_string(sheet, row, lxw_col_t(c), text.toUtf8().constData(), nullptr), "text");
                fit(c, text);
                ++next_spilled;
                continue;
            }
            if (cell.number)
                check(worksheet_write_number(sheet, row, lxw_col_t(c), *cell.number, number_format(cell.decimals)),
                      "number");
            else
                check(worksheet_write_string(sheet, row, lxw_col_t(c), cell.text.toUtf8().constData(), nullptr),
                      "text");
            fit(c, cell.text);
        }
        ++row;
    }
    for (std::size_t c = 0; c < longest.size(); ++c)
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), column_width(longest[c]), nullptr),
              "column width");
    for (const SpilledList& list : spilled)
        write_list_sheet(raw, list.sheet, table.rows[list.row][list.column].list);

    check(workbook_close(workbook.release()), "close");
    return read_whole_file(path);
}

} // namespace da
