#pragma once

// A table of results as every output takes it: a heading row, then rows of cells. A cell is the text the table
// shows and, when that text is a number, the number itself and the decimals it is shown with, so that a writer
// can keep the number whole and show it as the table does. The measures of one list (a row per result: name and
// value), several variables side by side and a frequency table are all such tables.

#include <QString>

#include <optional>
#include <vector>

namespace da {

struct TableCell
{
    QString text;
    std::optional<double> number; // the value `text` shows, when it is a number a spreadsheet shows alike
    int decimals = 0;             // the decimals of `text`, for a number
};

// A cell that is only a text (a name, a list, a reason why there is no number).
TableCell text_cell(QString text);

// A cell for `value` shown as `text` with `decimals` decimals. It holds the number only when a spreadsheet that
// shows the number with that many decimals shows `text`: a finite value written as plain decimal digits
// ("-?digits[.digits]") with no more significant digits than a double keeps, and not a negative zero ("-0.00",
// which a spreadsheet shows without its sign). Otherwise it is a text cell.
TableCell number_cell(double value, int decimals, QString text);

struct ResultsTable
{
    std::vector<QString> heading;
    std::vector<std::vector<TableCell>> rows;
};

} // namespace da
