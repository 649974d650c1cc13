#include "reports/results_table.h"

namespace da {

QString result_name_heading()
{
    return QStringLiteral("نام");
}

QString result_value_heading()
{
    return QStringLiteral("مقدار");
}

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

QString results_html(const std::vector<ResultRow>& rows)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                  "<table dir=\"rtl\" border=\"1\" cellpadding=\"4\" "
                                  "style=\"border-collapse:collapse\">");
    html += QStringLiteral("<tr>") + html_cell("th", result_name_heading()) + html_cell("th", result_value_heading()) +
            QStringLiteral("</tr>");
    for (const auto& [name, value] : result_pairs(rows))
        html += QStringLiteral("<tr>") + html_cell("td", name) + html_cell("td", value) + QStringLiteral("</tr>");
    html += QStringLiteral("</table></body></html>");
    return html;
}

QString results_tab_separated(const std::vector<ResultRow>& rows)
{
    QString text = result_name_heading() + u'\t' + result_value_heading() + u'\n';
    for (const auto& [name, value] : result_pairs(rows))
        text += tsv_cell(name) + u'\t' + tsv_cell(value) + u'\n';
    return text;
}

std::vector<std::pair<QString, QString>> result_pairs(const std::vector<ResultRow>& rows)
{
    std::vector<std::pair<QString, QString>> pairs;
    pairs.reserve(rows.size() * 2);
    for (const ResultRow& row : rows) {
        if (!row[0].isEmpty() && !row[1].isEmpty()) pairs.emplace_back(row[0], row[1]);
        if (!row[2].isEmpty() && !row[3].isEmpty()) pairs.emplace_back(row[2], row[3]);
    }
    return pairs;
}

} // namespace da
