#include "reports/results_clipboard.h"

namespace da {

namespace {

bool has_rtl_letters(const QString& text)
{
    for (const QChar c : text) {
        if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) return true;
    }
    return false;
}

// A cell in a right-to-left script runs right to left; any other (numbers, lists of numbers) left to right, so
// that its digits and commas keep their order, aligned to the right like the rest of the table.
QString html_cell(const char* tag, const QString& text)
{
    const QString direction = has_rtl_letters(text) ? QStringLiteral("rtl") : QStringLiteral("ltr");
    return QStringLiteral("<%1 dir=\"%2\" style=\"text-align:right\">%3</%1>")
        .arg(QLatin1String(tag), direction, text.toHtmlEscaped());
}

// A tab or line break inside a cell would split it; a space stands in.
QString tsv_cell(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    }
    return text;
}

} // namespace

QString results_html(const ResultsTable& table)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                  "<table dir=\"rtl\" border=\"1\" cellpadding=\"4\" "
                                  "style=\"border-collapse:collapse\">");
    html += QStringLiteral("<tr>");
    for (const QString& heading : table.heading)
        html += html_cell("th", heading);
    html += QStringLiteral("</tr>");
    for (const auto& row : table.rows) {
        html += QStringLiteral("<tr>");
        for (const TableCell& cell : row)
            html += html_cell("td", cell.text);
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

QString results_tab_separated(const ResultsTable& table)
{
    QString text;
    const auto add_line = [&text](const auto& cells, auto text_of) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            text += (i ? QStringLiteral("\t") : QString()) + tsv_cell(text_of(cells[i]));
        text += u'\n';
    };
    add_line(table.heading, [](const QString& heading) { return heading; });
    for (const auto& row : table.rows)
        add_line(row, [](const TableCell& cell) { return cell.text; });
    return text;
}

} // namespace da
