/*
 * Lays out a report's blocks on a DocxDocument. Each function appends headings, paragraphs,
 * pictures and tables in a fixed order, and the table reports turn a ResultsTable into rows of
 * texts with the heading row first. Only add_report_chart works on a copy, so a failure leaves the
 * document unchanged.
 */
#include "reports/report_layout.h"

#include "reports/docx_writer.h"
#include "values/number_forms.h"

namespace da {

void add_report_header(DocxDocument& document, std::span<const double> values)
{
    document.add_heading(QStringLiteral("نمودارهای تحلیل داده"), 1);
    document.add_paragraph(QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:"));
    // The data paragraph is left out for an empty span, so a header without values has just two
    // blocks.
    if (!values.empty()) document.add_paragraph(QStringLiteral("داده‌ها: %1").arg(format_value_list(values)));
}

void add_report_chart(DocxDocument& document, const QString& chart_name, const QString& png_path)
{
    // All three blocks or none: a picture that cannot be read must not leave its heading behind. Copying the
    // document is cheap, as pictures are shared byte arrays.
    DocxDocument with_section = document;
    with_section.add_heading(chart_name, 2);
    with_section.add_picture(png_path, report_picture_width_inches);
    with_section.add_paragraph();
    document = std::move(with_section);
}

namespace {

std::vector<QStringList> table_texts(const ResultsTable& table)
{
    std::vector<QStringList> rows;
    // One slot for the heading row plus one per data row.
    rows.reserve(table.rows.size() + 1);
    rows.emplace_back(table.heading.begin(), table.heading.end());
    for (const auto& cells : table.rows) {
        // Each data row keeps only its cells' texts; a row shorter than the heading is padded
        // later by add_table.
        QStringList& row = rows.emplace_back();
        for (const TableCell& cell : cells)
            row << cell.text;
    }
    return rows;
}

} // namespace

void add_report_results(DocxDocument& document, const ResultsTable& table)
{
    document.add_heading(QStringLiteral("نتایج آماری"), 2);
    document.add_table(table_texts(table));
}

void add_data_set_report(DocxDocument& document, const QString& source_line, const ResultsTable& table)
{
    document.add_heading(QStringLiteral("آمار توصیفی"), 1);
    document.add_paragraph(source_line);
    document.add_table(table_texts(table));
}

void add_frequency_report(DocxDocument& document, const QString& source_line, const QString& column_name,
                          const ResultsTable& table, const QString& note)
{
    document.add_heading(QStringLiteral("جدول فراوانی"), 1);
    document.add_paragraph(source_line);
    document.add_heading(column_name, 2);
    document.add_table(table_texts(table));
    if (!note.isEmpty()) document.add_paragraph(note);
}

} // namespace da
