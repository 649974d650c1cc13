#pragma once

// QCustomPlot plottables that keep dense charts (thousands of values in a few hundred pixels) quick to
// draw, on screen and at 300 dpi. Where data is dense they work per device-pixel column: lines become
// their exact outline to the nearest column, a fill covers each column from 0 to the farthest the data
// reaches in it (detail finer than a pixel shows as covered rather than partly covered), markers are
// copied from one drawing to the nearest quarter pixel. Sparse data is drawn by the base classes.
// This header includes qcustomplot.h: include it from chart sources only.

#include <qcustomplot.h>

#include <vector>

namespace da {

// A graph whose dense parts are drawn in device-pixel columns: the fill to 0 as the envelope of the
// filled region, opaque lines and impulses as plain segments, and markers stamped from one image.
class ChartGraph : public QCPGraph
{
public:
    using QCPGraph::QCPGraph;

protected:
    void drawFill(QCPPainter* painter, QVector<QPointF>* lines) const override;
    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                         const QCPScatterStyle& style) const override;
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
    void drawImpulsePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    // Every data point in the visible key range (and one beyond each side), in pixels: adaptive sampling
    // spreads a pixel's values over its width, which would thicken outlines made from it.
    QVector<QPointF> visible_pixel_points() const;
};

// A parametric curve whose long opaque lines are drawn as plain segments.
class ChartCurve : public QCPCurve
{
public:
    using QCPCurve::QCPCurve;

protected:
    void drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const override;
};

// Straight arrows between points in plot coordinates, each with a head at its end, all in the pen's
// colour. Arrows that would land on the same device pixels are drawn once.
class QuiverArrows : public QCPAbstractPlottable
{
    Q_OBJECT

public:
    struct Arrow
    {
        QPointF start;
        QPointF end;
    };

    QuiverArrows(QCPAxis* key_axis, QCPAxis* value_axis);

    const std::vector<Arrow>& arrows() const { return arrows_; }
    const QCPLineEnding& head() const { return head_; }

    void set_arrows(std::vector<Arrow> arrows);
    void set_head(const QCPLineEnding& head);

    double selectTest(const QPointF& pos, bool only_selectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& found_range, QCP::SignDomain in_sign_domain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& found_range, QCP::SignDomain in_sign_domain = QCP::sdBoth,
                           const QCPRange& in_key_range = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    std::vector<Arrow> arrows_;
    QCPLineEnding head_;
};

} // namespace da
