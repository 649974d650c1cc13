/*
 * Checks add_report_header and add_report_chart by building the same document by hand with
 * DocxDocument calls and comparing to_bytes, so any difference in text, order or pictures shows as
 * unequal packages.
 */
#include "reports/report_layout.h"

#include "reports/docx_writer.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace da {
namespace {

// The header and chart sections, compared through the package's main part.
TEST(ReportLayout, HeaderLeavesOutTheDataParagraphForNoValues)
{
    DocxDocument with_values, without_values;
    const double values[] = {1.0, 2.5};
    add_report_header(with_values, values);
    // An empty span of values leaves out the data paragraph entirely.
    add_report_header(without_values, {});
    EXPECT_NE(with_values.to_bytes(), without_values.to_bytes());
    DocxDocument by_hand;
    by_hand.add_heading(QStringLiteral("نمودارهای تحلیل داده"), 1);
    by_hand.add_paragraph(QStringLiteral("نمودارهای مربوط به تحلیل داده‌ها:"));
    EXPECT_EQ(without_values.to_bytes(), by_hand.to_bytes());
    // The values 1.0 and 2.5 appear as [1.0, 2.5] after the Persian label.
    by_hand.add_paragraph(QStringLiteral("داده‌ها: [1.0, 2.5]"));
    EXPECT_EQ(with_values.to_bytes(), by_hand.to_bytes());
}

TEST(ReportLayout, AChartWhosePictureCannotBeReadLeavesNothing)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("chart.png");
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(png));

    DocxDocument document;
    add_report_header(document, {});
    const QByteArray before = document.to_bytes();
    // The heading is not left behind when the picture is refused: the document's bytes are
    // unchanged.
    EXPECT_THROW(add_report_chart(document, QStringLiteral("Histogram"), dir.filePath("missing.png")), DocxError);
    EXPECT_EQ(document.to_bytes(), before);

    add_report_chart(document, QStringLiteral("Histogram"), png);
    DocxDocument by_hand;
    add_report_header(by_hand, {});
    by_hand.add_heading(QStringLiteral("Histogram"), 2);
    // A chart is a level-2 heading, a picture 6 inches wide and an empty paragraph.
    by_hand.add_picture(png, 6.0);
    by_hand.add_paragraph();
    EXPECT_EQ(document.to_bytes(), by_hand.to_bytes());
}

} // namespace
} // namespace da
