#include "reports/results_csv.h"

#include "reports/atomic_file.h"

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
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
}

void append_line(QString& out, const QString& first, const QString& second)
{
    append_field(out, first);
    out += u',';
    append_field(out, second);
    out += QStringLiteral("\r\n");
}

} // namespace

QByteArray format_results_csv(const std::vector<ResultRow>& rows)
{
    QString text;
    append_line(text, QStringLiteral("نام"), QStringLiteral("مقدار"));
    for (const ResultRow& row : rows) {
        if (!row[0].isEmpty() && !row[1].isEmpty()) append_line(text, row[0], row[1]);
        if (!row[2].isEmpty() && !row[3].isEmpty()) append_line(text, row[2], row[3]);
    }
    return text.toUtf8();
}

void save_results_csv(const QString& path, const std::vector<ResultRow>& rows)
{
    write_file_atomically(path, format_results_csv(rows));
}

} // namespace da
