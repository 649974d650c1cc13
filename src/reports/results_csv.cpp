/*
 * Builds the CSV bytes of a results table: append_line joins a row's cell texts with commas and
 * ends the row with CR LF, append_field quotes each field that needs it, and the whole text is
 * converted to UTF-8 once at the end.
 */
#include "reports/results_csv.h"

#include "values/atomic_file.h"

namespace da {

namespace {

void append_field(QString& out, const QString& field)
{
    const bool quote = field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n');
    if (!quote) {
        out += field;
        return;
    }
    out += u'"';
    for (const QChar c : field) {
        // Each quote is doubled, so the field a"b is written as "a""b".
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
}

template <typename Cells, typename Text> void append_line(QString& out, const Cells& cells, Text text_of)
{
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) out += u',';
        first = false;
        append_field(out, text_of(cell));
    }
    out += QStringLiteral("\r\n");
}

} // namespace

QByteArray format_results_csv(const ResultsTable& table)
{
    QString text;
    append_line(text, table.heading, [](const QString& heading) -> const QString& { return heading; });
    for (const auto& row : table.rows)
        append_line(text, row, [](const TableCell& cell) -> const QString& { return cell.text; });
    return text.toUtf8();
}

} // namespace da
