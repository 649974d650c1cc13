/*
 * Checks the fast drawing paths for dense data against a plain QCustomPlot reference. Each test
 * builds two figures with fixed, identical axis ranges. One gets the ChartGraph or QuiverArrows
 * under test; the other gets a QCPGraph or QCPItemLine drawing of the same data. Both are painted
 * at 300 dpi, reduced back to logical pixels, and compared by mismatch, which must stay below 0.5%
 * of the drawn pixels. The last test also checks the key range that QuiverArrows reports.
 */
#include "chart_test_support.h"

#include "charts/ui/chart_plottables.h"

#include <cmath>

using namespace da;
using namespace da::test;
using namespace Qt::StringLiterals;

namespace {

// The dense drawing paths are checked against QCustomPlot's own drawing of the same data, with
// adaptive sampling off so that the reference is the exact geometry.
class DenseDrawingTest : public ChartTest
{
protected:
    // Values stay within 50 ± 48, so between 2 and 98, inside every y range used. The slow term
    // reaches 10 radians, about 1.6 cycles; the fast term reaches 75 radians, about 12 cycles,
    // which gives dense wiggles.
    static QVector<double> wave(int count)
    {
        QVector<double> values;
        for (int i = 0; i < count; ++i)
            values << 50 + 40 * std::sin(i / (count / 10.0)) + 8 * std::sin(i / (count / 75.0));
        return values;
    }

    // Keys 0 to count - 1, so each value sits at its index and the data is already sorted.
    static QVector<double> indices(int count)
    {
        QVector<double> keys;
        for (int i = 0; i < count; ++i)
            keys << i;
        return keys;
    }

    // Fixed ranges instead of rescaling make both figures map a point to the same pixel, which the
    // pixel comparison depends on.
    QCustomPlot& figure_with_ranges(double x_upper, double y_lower, double y_upper)
    {
        QCustomPlot& figure = new_figure();
        figure.xAxis->setRange(-1, x_upper);
        figure.yAxis->setRange(y_lower, y_upper);
        return figure;
    }

    // The figure at 300 dpi, as pictures are written.
    static QImage picture(QCustomPlot& figure)
    {
        // 500 by 400 logical pixels scaled by 3. pmNonCosmetic makes pen widths scale along with
        // the geometry.
        QImage image(1500, 1200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QCPPainter painter(&image);
        painter.setMode(QCPPainter::pmNonCosmetic);
        painter.scale(3, 3);
        figure.toPainter(&painter, 500, 400);
        return image;
    }

    // Of the pixels drawn in either picture, the share that differ clearly once each is averaged over
    // 3 x 3 device pixels (one logical pixel): the dense paths may place things a fraction of a pixel off.
    static double mismatch(const QImage& a, const QImage& b)
    {
        // Reducing by 3 with smooth scaling averages each 3 by 3 block into one logical pixel,
        // which absorbs sub-pixel offsets.
        const QImage small_a = a.scaled(a.size() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage small_b = b.scaled(b.size() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        long drawn = 0;
        long different = 0;
        for (int y = 0; y < small_a.height(); ++y) {
            for (int x = 0; x < small_a.width(); ++x) {
                const QRgb p = small_a.pixel(x, y);
                const QRgb q = small_b.pixel(x, y);
                // Pixels white in both pictures are skipped, so the share is taken over drawn area
                // only. For example, 20 differing pixels out of 5000 drawn gives 0.004.
                if (p == qRgb(255, 255, 255) && q == qRgb(255, 255, 255)) continue;
                ++drawn;
                const int diff = std::max(
                    {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
                if (diff > 64) ++different;
            }
        }
        // Two blank pictures give 0 rather than dividing by zero.
        return drawn ? double(different) / double(drawn) : 0.0;
    }
};

template <typename Graph>
Graph* add_graph(QCustomPlot& figure, const QVector<double>& keys, const QVector<double>& values)
{
    auto* graph = new Graph(figure.xAxis, figure.yAxis);
    // The final true tells setData the keys are already sorted, which indices guarantees.
    graph->setData(keys, values, true);
    // Only the graph under test keeps adaptive sampling on.
    graph->setAdaptiveSampling(std::is_same_v<Graph, ChartGraph>);
    return graph;
}

} // namespace

TEST_F(DenseDrawingTest, FillMatchesTheExactPolygon)
{
    const int n = 4000;
    QCustomPlot& dense = figure_with_ranges(n, -5, 100);
    add_graph<ChartGraph>(dense, indices(n), wave(n))->setBrush(QColor(32, 178, 170, 179));
    // With no pen, only the filled area is compared.
    dense.graph(0)->setPen(Qt::NoPen);
    QCustomPlot& exact = figure_with_ranges(n, -5, 100);
    add_graph<QCPGraph>(exact, indices(n), wave(n))->setBrush(QColor(32, 178, 170, 179));
    exact.graph(0)->setPen(Qt::NoPen);
    EXPECT_LT(mismatch(picture(dense), picture(exact)), 0.005);
}

TEST_F(DenseDrawingTest, LineMatchesTheExactDrawing)
{
    const int n = 3000;
    QCustomPlot& dense = figure_with_ranges(n, 0, 110);
    add_graph<ChartGraph>(dense, indices(n), wave(n))->setPen(QPen(QColor(70, 130, 180), pt(2)));
    QCustomPlot& exact = figure_with_ranges(n, 0, 110);
    // The reference draws with round caps and joins, while the dense graph gets only colour and
    // width, so its strokes must come out as round as the reference within the threshold.
    add_graph<QCPGraph>(exact, indices(n), wave(n))
        ->setPen(QPen(QColor(70, 130, 180), pt(2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    EXPECT_LT(mismatch(picture(dense), picture(exact)), 0.005);
}

TEST_F(DenseDrawingTest, MarkersMatchTheExactDrawing)
{
    const int n = 300;
    const QCPScatterStyle marker(QCPScatterStyle::ssCircle, QPen(Qt::darkBlue, pt(1)), QBrush(QColor(255, 99, 71)),
                                 pt(4));
    QCustomPlot& dense = figure_with_ranges(n, 0, 110);
    auto* fast = add_graph<ChartGraph>(dense, indices(n), wave(n));
    // Markers only, with no connecting line, so each of the 300 circles is compared on its own.
    fast->setLineStyle(QCPGraph::lsNone);
    fast->setScatterStyle(marker);
    QCustomPlot& exact = figure_with_ranges(n, 0, 110);
    auto* slow = add_graph<QCPGraph>(exact, indices(n), wave(n));
    slow->setLineStyle(QCPGraph::lsNone);
    slow->setScatterStyle(marker);
    EXPECT_LT(mismatch(picture(dense), picture(exact)), 0.005);
}

TEST_F(DenseDrawingTest, ImpulsesMatchTheExactDrawing)
{
    const int n = 3000;
    QCustomPlot& dense = figure_with_ranges(n, -10, 110);
    add_graph<ChartGraph>(dense, indices(n), wave(n))->setLineStyle(QCPGraph::lsImpulse);
    dense.graph(0)->setPen(QPen(QColor(189, 183, 107), pt(2)));
    QCustomPlot& exact = figure_with_ranges(n, -10, 110);
    add_graph<QCPGraph>(exact, indices(n), wave(n))->setLineStyle(QCPGraph::lsImpulse);
    exact.graph(0)->setPen(QPen(QColor(189, 183, 107), pt(2)));
    EXPECT_LT(mismatch(picture(dense), picture(exact)), 0.005);
}

TEST_F(DenseDrawingTest, ArrowsMatchLineItemsWithArrowHeads)
{
    const std::vector<double> values{3, 5, 4, 8, 8, 2, 6};
    const QPen pen(QColor(0, 139, 139), pt(1.5));
    const QCPLineEnding head(QCPLineEnding::esSpikeArrow, pt(6), pt(7.5));
    const auto n = double(values.size());

    QCustomPlot& drawn = figure_with_ranges(n, -1, 1);
    drawn.xAxis->setRange(-1, n);
    auto* quiver = new QuiverArrows(drawn.xAxis, drawn.yAxis);
    std::vector<QuiverArrows::Arrow> arrows;
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
        arrows.push_back({QPointF(double(i), 0), QPointF(double(i) + values[i + 1] - values[i], 0)});
    quiver->set_arrows(arrows);
    quiver->setPen(pen);
    quiver->set_head(head);

    QCustomPlot& reference = figure_with_ranges(n, -1, 1);
    reference.xAxis->setRange(-1, n);
    for (const QuiverArrows::Arrow& arrow : arrows) {
        // Zero-length arrows get no reference line, so QuiverArrows must draw nothing for them
        // either.
        if (arrow.start == arrow.end) continue;
        auto* line = new QCPItemLine(&reference);
        line->setPen(pen);
        line->start->setCoords(arrow.start);
        line->end->setCoords(arrow.end);
        line->setHead(head);
    }
    EXPECT_LT(mismatch(picture(drawn), picture(reference)), 0.005);

    bool found = false;
    // The ends are 2, 0, 6, 3, -2 and 9, and the starts are 0 to 5, so the keys span -2 to 9.
    EXPECT_EQ(quiver->getKeyRange(found), QCPRange(-2, 9));
    EXPECT_TRUE(found);
}
