/*
 * Tests how a chart figure becomes a picture. render_chart_image draws the figure at three times
 * its pixel size with 300 dpi metadata, crops the empty white edges and adds a fixed white margin,
 * all without changing the figure. write_chart_png saves that picture and throws ChartError naming
 * the path on failure. write_chart_pngs does the same for many figures and returns one error text
 * per figure instead of throwing. The figures come from the chart registry, and ChartTest discards
 * them after each test.
 */
#include "chart_test_support.h"

#include "charts/ui/chart_export.h"
#include "charts/ui/renderers.h"

#include <QImageReader>
#include <QTemporaryDir>

using namespace da;
using namespace da::test;
using namespace Qt::StringLiterals;

namespace {

class ChartExportTest : public ChartTest
{
protected:
    // Holds the written PNGs and is removed with the fixture, so nothing outlives a test.
    QTemporaryDir dir;

    // A registered figure of width_in by height_in inches with a five-point line. It is returned
    // by reference because the registry, not the caller, owns it.
    QCustomPlot& line_chart(double width_in = 5, double height_in = 4)
    {
        QCustomPlot* figure = prepare_chart_figure(width_in, height_in, u"Line Plot"_s, default_plot_settings());
        plot_line(*figure, std::vector<double>{3, 1, 4, 1, 5});
        return *figure;
    }
};

// 300 / 0.0254 is about 11811.02, and the stored value is the whole number.
constexpr int dots_per_meter_300_dpi = 11811; // 300 / 0.0254
constexpr int margin = 30;                    // 0.1 inch at 300 dpi

// True only when every pixel of row y is opaque white. qRgb gives alpha 255, so a transparent
// pixel counts as drawn.
bool row_is_white(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    }
    return true;
}

bool column_is_white(const QImage& image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    }
    return true;
}

} // namespace

// A 5 by 4 inch figure at 100 pixels per inch is 500 by 400, so three times that is 1500 by 1200.
// The lower bounds show that cropping did not remove the drawing itself.
TEST_F(ChartExportTest, RendersAtThreeTimesTheSizeCroppedToTheDrawing)
{
    QCustomPlot& figure = line_chart();
    const QImage image = render_chart_image(figure);
    // 1500 x 1200 at 300 dpi, less the empty edges, plus the margin.
    EXPECT_LE(image.width(), 1500 + 2 * margin);
    EXPECT_LE(image.height(), 1200 + 2 * margin);
    EXPECT_GT(image.width(), 1200);
    EXPECT_GT(image.height(), 1000);
    EXPECT_EQ(image.dotsPerMeterX(), dots_per_meter_300_dpi);
    EXPECT_EQ(image.dotsPerMeterY(), dots_per_meter_300_dpi);

    // A white margin of exactly 0.1 inch on each side around the drawing.
    for (int i = 0; i < margin; ++i) {
        EXPECT_TRUE(row_is_white(image, i));
        EXPECT_TRUE(row_is_white(image, image.height() - 1 - i));
        EXPECT_TRUE(column_is_white(image, i));
        EXPECT_TRUE(column_is_white(image, image.width() - 1 - i));
    }
    EXPECT_FALSE(row_is_white(image, margin));
    EXPECT_FALSE(row_is_white(image, image.height() - 1 - margin));
    EXPECT_FALSE(column_is_white(image, margin));
    EXPECT_FALSE(column_is_white(image, image.width() - 1 - margin));
}

// 8 by 6 inches renders at 2400 by 1800. A width under 2100 proves at least 300 pixels of empty
// side were cropped away.
TEST_F(ChartExportTest, CropsAwayTheEmptySidesOfAPie)
{
    QCustomPlot* figure = prepare_chart_figure(8, 6, u"Pie Chart"_s, default_plot_settings());
    plot_pie(*figure, std::vector<double>{1, 2, 3});
    const QImage image = render_chart_image(*figure);
    // The round pie leaves the sides of the wide figure empty.
    EXPECT_LT(image.width(), 2400 - 300);
    EXPECT_LE(image.height(), 1800 + 2 * margin);
}

TEST_F(ChartExportTest, LeavesTheFigureAsItWas)
{
    QCustomPlot& figure = line_chart();
    // Replot first so the axis rect's layout is current before it is captured, and replot again
    // after rendering so it is compared on the same footing.
    figure.replot();
    const QRect viewport = figure.viewport();
    const QRect axes = figure.axisRect()->rect();
    const QCPRange x_range = figure.xAxis->range();
    render_chart_image(figure);
    EXPECT_EQ(figure.viewport(), viewport);
    EXPECT_EQ(figure.xAxis->range(), x_range);
    figure.replot();
    EXPECT_EQ(figure.axisRect()->rect(), axes);
}

TEST_F(ChartExportTest, WritesAPngThatReadsBackAsTheSamePicture)
{
    QCustomPlot& figure = line_chart();
    const QString path = dir.filePath(u"chart.png"_s);
    write_chart_png(figure, path);

    QImageReader reader(path);
    // The file must really be PNG and keep the 300 dpi metadata. Its pixels are compared with a
    // fresh render after both are converted to RGB32, so only colours count, not the stored
    // format.
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage read = reader.read();
    ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(read.dotsPerMeterX(), dots_per_meter_300_dpi);
    EXPECT_EQ(read.dotsPerMeterY(), dots_per_meter_300_dpi);

    const QImage rendered = render_chart_image(figure);
    ASSERT_EQ(read.size(), rendered.size());
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), rendered.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ChartExportTest, ReportsAFileThatCannotBeWritten)
{
    QCustomPlot& figure = line_chart();
    // The subdirectory does not exist, so the write fails, and the error text must include the
    // path.
    const QString path = dir.filePath(u"missing/chart.png"_s);
    try {
        write_chart_png(figure, path);
        FAIL() << "no error";
    } catch (const ChartError& e) {
        EXPECT_NE(QString::fromStdString(e.what()).indexOf(path), -1) << e.what();
    }
}

TEST_F(ChartExportTest, WritesSeveralFiguresAndReportsEachFailure)
{
    // Four figures but only three paths. The result still has one entry per figure: empty on
    // success, a message on failure.
    std::vector<QCustomPlot*> figures{&line_chart(8, 6), &line_chart(5, 4), &line_chart(8, 6), &line_chart()};
    const std::vector<QString> paths{dir.filePath(u"a.png"_s), dir.filePath(u"missing/b.png"_s),
                                     dir.filePath(u"c.png"_s)};
    const std::vector<QString> errors = write_chart_pngs(figures, paths);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_FALSE(errors[1].isEmpty());
    EXPECT_TRUE(errors[2].isEmpty()) << errors[2].toStdString();
    EXPECT_FALSE(errors[3].isEmpty()); // no path for it

    const QImage a(paths[0]);
    const QImage c(paths[2]);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.convertToFormat(QImage::Format_RGB32), render_chart_image(*figures[0]));
    // a and c come from identical 8 by 6 figures, so their crops match.
    EXPECT_EQ(c.size(), a.size());
}
