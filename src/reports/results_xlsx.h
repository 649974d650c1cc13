#pragma once

// The results as an Excel workbook: one sheet "نتایج" shown right to left, a bold header "نام" | "مقدار", and
// one row per result. A value that is a plain decimal number is written as a number whose format shows as many
// decimals as the table; every other text (lists, "nan", "N/A", texts beginning with "=", "+", "-" or "@") as
// text, never as a formula.

#include "reports/results_csv.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace da {

// libxlsxwriter could not make the workbook.
class XlsxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A value text that the workbook holds as a number: the number and its count of decimals. Nothing for a text
// that is not a plain decimal number ("-?digits[.digits]"), that has more significant digits than a double keeps
// (its text would change), or that is a negative zero (Excel shows it as 0).
struct WorkbookNumber
{
    double value;
    int decimals;
};
std::optional<WorkbookNumber> workbook_number(const QString& text);

// The workbook's bytes. Throws XlsxError.
QByteArray format_results_xlsx(const std::vector<ResultRow>& rows);

// Writes the workbook, replacing `path` only once everything is written (FileError, XlsxError on failure).
void save_results_xlsx(const QString& path, const std::vector<ResultRow>& rows);

} // namespace da
