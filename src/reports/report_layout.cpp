#include "reports/report_layout.h"

#include "reports/docx_writer.h"
#include "values/number_forms.h"

namespace da {

void add_report_header(DocxDocument& document, std::span<const double> values)
{
    document.add_heading(QStringLiteral("نمودارهای تحلیل داده"), 1);
    document.add_paragraph(QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:"));
    if (!values.empty())
        document.add_paragraph(QStringLiteral("داده‌ها: %1").arg(format_value_list(values)));
}

void add_report_chart(DocxDocument& document, const QString& chart_name, const QString& png_path)
{
    document.add_heading(chart_name, 2);
    document.add_picture(png_path, report_picture_width_inches);
    document.add_paragraph();
}

} // namespace da
