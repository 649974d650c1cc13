#pragma once

// A results table as an Excel workbook: one sheet "نتایج" shown right to left, the heading row in bold, then one row
// per table row. A cell that holds a number is written as that number, whole, with a number format that shows as
// many decimals as the table; every other cell (lists, "nan", "N/A", texts beginning with "=", "+", "-" or "@") as
// text, never as a formula. A list longer than a cell holds (32,767 characters) goes to a right-to-left sheet of its
// own, named after its row, one number to a row; its cell then says how many values are there and on which sheet.

#include "analysis/results_table.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace da {

// libxlsxwriter could not make the workbook.
class XlsxError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The workbook's bytes. Throws XlsxError.
QByteArray format_results_xlsx(const ResultsTable& table);

} // namespace da
