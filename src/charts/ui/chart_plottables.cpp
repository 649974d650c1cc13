/*
 * Subclasses of QCustomPlot plottables that keep the library's drawing for small data and use
 * cheaper equivalent painting for dense data. A dense line becomes one filled polygon per device
 * column, or round-capped segments. A dense fill becomes a column envelope, many markers are
 * stamped from pre-rendered images, and impulses sharing a column merge into one line. Each
 * replacement needs a painter that only scales, as checked by device_scale; otherwise the base
 * class draws. QuiverArrows is its own plottable: it reports the range of its arrows and merges
 * shafts and heads that coincide in device pixels.
 */
#include "charts/ui/chart_plottables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace da {

namespace {

// Below these counts the base classes draw, at full quality and speed.
constexpr int dense_line_points = 256;
constexpr int dense_markers = 64;
constexpr int dense_impulses = 256;

// Device pixels per logical pixel of a painter that only scales (and translates); 0 for anything else.
double device_scale(const QCPPainter* painter)
{
    const QTransform t = painter->transform();
    // TxScale also covers identity and pure translation. Rotation, shear or unequal x and y scales
    // give 0, which callers read as a cue to use the base drawing. A painter scaled by 3 both ways
    // gives 3.
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || !qFuzzyCompare(t.m11(), t.m22())) return 0;
    return t.m11();
}

bool is_opaque_solid(const QPen& pen)
{
    // Only fully opaque solid pens qualify. Where translucent strokes overlap they show darker, so
    // joining them into one shape would change the look.
    return pen.style() == Qt::SolidLine && pen.color().alpha() == 255 && pen.brush().style() == Qt::SolidPattern;
}

bool finite_point(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// An opaque line drawn as round-capped segments looks like the round-joined polyline, and does not make
// the raster engine stroke one huge self-overlapping path.
void draw_segments(QCPPainter* painter, const QVector<QPointF>& points)
{
    QVector<QLineF> segments;
    segments.reserve(points.size());
    for (qsizetype i = 1; i < points.size(); ++i) {
        // A segment with a non-finite end is skipped, so a NaN breaks the line into pieces.
        if (finite_point(points[i - 1]) && finite_point(points[i])) segments.append(QLineF(points[i - 1], points[i]));
    }
    const QPen old_pen = painter->pen();
    QPen pen = old_pen;
    // Round caps fill the corners where consecutive segments meet, as round joins would.
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->drawLines(segments);
    painter->setPen(old_pen);
}

// A dense opaque line (at least one data point per pixel, left to right) covers, in each column, the
// span between the lowest and highest point it passes there, thickened by the pen on every side. That
// outline is filled as one polygon instead of stroking thousands of overlapping segments.
bool draw_dense_stroke(QCPPainter* painter, const QVector<QPointF>& points, int visible_width)
{
    const double scale = device_scale(painter);
    // Returns false so the caller falls back to segments. This happens for a non-scaling painter,
    // fewer than two points, a non-finite point, or x going backwards.
    if (scale <= 0 || points.size() < 2) return false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (!finite_point(points[i]) || (i > 0 && points[i].x() < points[i - 1].x())) return false;
    }
    const QPen pen = painter->pen();
    // The pen is made at least one device pixel wide: a width-0 pen at scale 3 gives half_width
    // 1/6.
    const double half_width = std::max(pen.widthF(), 1 / scale) / 2;
    const double left = points.front().x() - half_width;
    const double right = points.back().x() + half_width;
    const auto columns = qsizetype(std::ceil((right - left) * scale));
    // Dense means at least one point per logical pixel of span. Points from x 10 to 110 with half
    // width 1 span 102, so 102 points are needed. The method also gives up when there are over
    // eight times the visible device width in columns, which bounds the arrays.
    if (columns < 1 || points.size() < (right - left) || columns > 8 * qsizetype(visible_width * scale)) return false;

    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> top(std::size_t(columns), inf);
    std::vector<double> bottom(std::size_t(columns), -inf);
    // Column c starts at left + c / scale. The clamp keeps rounding at the two ends inside the
    // arrays.
    auto column_of = [&](double x) { return std::clamp(qsizetype((x - left) * scale), qsizetype(0), columns - 1); };
    auto reach = [&](qsizetype column, double y) {
        top[std::size_t(column)] = std::min(top[std::size_t(column)], y);
        bottom[std::size_t(column)] = std::max(bottom[std::size_t(column)], y);
    };
    // The first point marks its own column. Each later step marks its end point and the
    // interpolated y at every column boundary it crosses, on both sides, so steep segments fill
    // the columns in between.
    reach(column_of(points.front().x()), points.front().y());
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF& p = points[i - 1];
        const QPointF& q = points[i];
        const qsizetype first = column_of(p.x());
        const qsizetype last = column_of(q.x());
        reach(last, q.y());
        for (qsizetype c = first + 1; c <= last; ++c) {
            const double x = left + double(c) / scale;
            // q.x() > p.x() here, because crossing a boundary needs last > first, so the division
            // cannot be by zero.
            const double y = p.y() + (q.y() - p.y()) * (x - p.x()) / (q.x() - p.x());
            reach(c - 1, y);
            reach(c, y);
        }
    }
    // A round pen reaches half its width in every direction: each column's span grows by what the pen
    // swept around its neighbours reaches into it (the exact outline, to the nearest device column).
    const auto radius = qsizetype(std::floor(half_width * scale));
    // upper and lower hold each column's span after the pen's thickening; top and bottom stay
    // untouched.
    std::vector<double> upper(static_cast<std::size_t>(columns));
    std::vector<double> lower(static_cast<std::size_t>(columns));
    for (qsizetype c = 0; c < columns; ++c) {
        double t = inf;
        double b = -inf;
        // Only neighbours within the pen radius can reach in. Take half_width 1.5 at scale 2: the
        // radius is 3 columns. A neighbour 2 columns away (1 logical pixel) adds sqrt(2.25 - 1),
        // about 1.12, above and below.
        for (qsizetype n = std::max<qsizetype>(0, c - radius); n <= std::min(columns - 1, c + radius); ++n) {
            const double across = double(c - n) / scale;
            const double reach_up = std::sqrt(std::max(0.0, half_width * half_width - across * across));
            t = std::min(t, top[std::size_t(n)] - reach_up);
            b = std::max(b, bottom[std::size_t(n)] + reach_up);
        }
        upper[std::size_t(c)] = t;
        lower[std::size_t(c)] = b;
    }
    QPolygonF outline;
    outline.reserve(4 * columns);
    // The outline runs left to right along the tops, then right to left along the bottoms, as flat
    // steps one device pixel wide. Any column still infinite is left out.
    for (qsizetype c = 0; c < columns; ++c) {
        if (std::isfinite(upper[std::size_t(c)]))
            outline << QPointF(left + double(c) / scale, upper[std::size_t(c)])
                    << QPointF(left + double(c + 1) / scale, upper[std::size_t(c)]);
    }
    for (qsizetype c = columns; c-- > 0;) {
        if (std::isfinite(lower[std::size_t(c)]))
            outline << QPointF(left + double(c + 1) / scale, lower[std::size_t(c)])
                    << QPointF(left + double(c) / scale, lower[std::size_t(c)]);
    }
    const QBrush old_brush = painter->brush();
    // Filled in the pen's colour with no outline. Brush and pen are then put back for whatever
    // draws next.
    painter->setPen(Qt::NoPen);
    painter->setBrush(pen.color());
    painter->drawPolygon(outline);
    painter->setBrush(old_brush);
    painter->setPen(pen);
    return true;
}

} // namespace

void ChartGraph::drawFill(QCPPainter* painter, QVector<QPointF>* lines) const
{
    const double scale = device_scale(painter);
    // Only a fill to the 0 line under a graph with horizontal keys is replaced. Impulses, fills
    // between two graphs and vertical keys go to the base class.
    const bool plain_fill = mLineStyle != lsImpulse && !mChannelFillGraph && keyAxis() && valueAxis() &&
                            keyAxis()->orientation() == Qt::Horizontal && scale > 0 && lines->size() > 1;
    if (!plain_fill) return QCPGraph::drawFill(painter, lines);
    // A missing or fully transparent brush draws nothing at all.
    if (painter->brush().style() == Qt::NoBrush || painter->brush().color().alpha() == 0) return;
    const QVector<QPointF> points = visible_pixel_points();
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (!finite_point(points[i]) || (i > 0 && points[i].x() < points[i - 1].x()))
            return QCPGraph::drawFill(painter, lines);
    }
    const double left = points.front().x();
    const double right = points.back().x();
    const double column_width = 1 / scale;
    const auto columns = qsizetype(std::ceil((right - left) * scale));
    // This is the same density test as for lines: a fill 500 logical pixels wide needs at least
    // 500 data points. dataCount counts all data, not only the visible part.
    if (columns < 1 || dataCount() < (right - left) || columns > 8 * qsizetype(clipRect().width() * scale))
        return QCPGraph::drawFill(painter, lines);

    // The filled region of each device column: from the 0 line to the farthest the line reaches in it.
    const double base = valueAxis()->coordToPixel(0);
    std::vector<double> top(std::size_t(columns), base);
    std::vector<double> bottom(std::size_t(columns), base);
    auto column_of = [&](double x) { return std::clamp(qsizetype((x - left) * scale), qsizetype(0), columns - 1); };
    auto reach = [&](qsizetype column, double y) {
        top[std::size_t(column)] = std::min(top[std::size_t(column)], y);
        bottom[std::size_t(column)] = std::max(bottom[std::size_t(column)], y);
    };
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF& p = points[i - 1];
        const QPointF& q = points[i];
        const qsizetype first = column_of(p.x());
        const qsizetype last = column_of(q.x());
        // Both ends of each segment are marked, since the first point has no earlier segment to
        // mark it.
        reach(first, p.y());
        reach(last, q.y());
        for (qsizetype c = first + 1; c <= last; ++c) {
            const double x = left + double(c) * column_width;
            const double y = p.y() + (q.y() - p.y()) * (x - p.x()) / (q.x() - p.x());
            reach(c - 1, y);
            reach(c, y);
        }
    }
    QPolygonF envelope;
    envelope.reserve(4 * columns);
    for (qsizetype c = 0; c < columns; ++c) {
        const double x0 = left + double(c) * column_width;
        envelope << QPointF(x0, top[std::size_t(c)])
                 << QPointF(std::min(right, x0 + column_width), top[std::size_t(c)]);
    }
    for (qsizetype c = columns; c-- > 0;) {
        const double x0 = left + double(c) * column_width;
        envelope << QPointF(std::min(right, x0 + column_width), bottom[std::size_t(c)])
                 << QPointF(x0, bottom[std::size_t(c)]);
    }
    applyFillAntialiasingHint(painter);
    painter->drawPolygon(envelope);
}

void ChartGraph::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                 const QCPScatterStyle& style) const
{
    const double scale = device_scale(painter);
    // Few markers, a non-scaling painter, or pixmap and custom shapes go to the base class.
    if (scatters.size() <= dense_markers || scale <= 0 || style.shape() == QCPScatterStyle::ssPixmap ||
        style.shape() == QCPScatterStyle::ssCustom)
        return QCPGraph::drawScatterPlot(painter, scatters, style);

    // Draw the marker once per quarter-pixel offset at device resolution, then copy it to every point.
    applyScattersAntialiasingHint(painter);
    const double pen_width = style.isPenDefined() ? style.pen().widthF() : mPen.widthF();
    // The stamp side in device pixels is marker size plus pen width plus a 2-pixel margin, scaled,
    // plus one. Size 6, pen 1 and scale 3 give ceil(27) + 1 = 28, centred at 13.5.
    const int extent = int(std::ceil((style.size() + pen_width + 2) * scale)) + 1;
    const double half = (extent - 1) / 2.0;
    constexpr int phases = 4;
    std::array<QImage, phases * phases> stamps;
    // Each of the 16 stamps is rendered once, on first use, with the marker shifted by its
    // quarter-pixel phase.
    auto stamp_for = [&](int phase_x, int phase_y) -> const QImage& {
        QImage& stamp = stamps[std::size_t(phase_y * phases + phase_x)];
        if (stamp.isNull()) {
            stamp = QImage(extent, extent, QImage::Format_ARGB32_Premultiplied);
            stamp.fill(Qt::transparent);
            QCPPainter stamp_painter(&stamp);
            stamp_painter.setModes(painter->modes());
            stamp_painter.setAntialiasing(painter->antialiasing());
            stamp_painter.resetTransform(); // QCPPainter shifts by half a pixel when antialiasing
            stamp_painter.translate(half + double(phase_x) / phases, half + double(phase_y) / phases);
            stamp_painter.scale(scale, scale);
            style.applyTo(&stamp_painter, mPen);
            style.drawShape(&stamp_painter, 0, 0);
        }
        return stamp;
    };
    // Points are mapped to device pixels with the saved transform. Drawing then uses no transform,
    // so stamps are copied pixel for pixel.
    const QTransform transform = painter->transform();
    painter->save();
    painter->resetTransform();
    for (const QPointF& point : scatters) {
        const QPointF at = transform.map(point) - QPointF(half, half);
        // For at.x 10.3: x = 41 quarters, base 10 and phase 1, so the stamp drawn a quarter pixel
        // to the right goes at column 10.
        const long x = std::lround(at.x() * phases); // nearest quarter pixel
        const long y = std::lround(at.y() * phases);
        // floor rather than truncation keeps the phase within 0 to 3 for negative coordinates.
        const auto base_x = int(std::floor(double(x) / phases));
        const auto base_y = int(std::floor(double(y) / phases));
        painter->drawImage(QPoint(base_x, base_y),
                           stamp_for(int(x - long(base_x) * phases), int(y - long(base_y) * phases)));
    }
    painter->restore();
}

void ChartGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    // Few points or a pen that is not opaque and solid use the base class. Otherwise the filled
    // outline is tried, and round-capped segments are used when it declines.
    if (lines.size() <= dense_line_points || !is_opaque_solid(painter->pen()))
        return QCPGraph::drawLinePlot(painter, lines);
    applyDefaultAntialiasingHint(painter);
    // The outline is built from the visible data points, while the fallback strokes `lines` as
    // passed in.
    if (!draw_dense_stroke(painter, visible_pixel_points(), clipRect().width())) draw_segments(painter, lines);
}

QVector<QPointF> ChartGraph::visible_pixel_points() const
{
    QVector<QPointF> points;
    QCPGraphDataContainer::const_iterator begin;
    QCPGraphDataContainer::const_iterator end;
    // Only data inside the key axis range is taken, each point turned into pixel coordinates.
    getVisibleDataBounds(begin, end, QCPDataRange(0, dataCount()));
    points.reserve(end - begin);
    for (auto it = begin; it != end; ++it)
        points.append(coordsToPixels(it->key, it->value));
    return points;
}

void ChartGraph::drawImpulsePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    const double scale = device_scale(painter);
    // `lines` holds a base and a tip for each impulse, so half its size is the impulse count.
    if (lines.size() / 2 <= dense_impulses || scale <= 0 || !is_opaque_solid(painter->pen()) || !keyAxis() ||
        keyAxis()->orientation() != Qt::Horizontal)
        return QCPGraph::drawImpulsePlot(painter, lines);

    // Impulses that share a device column overlap: one line per column and side of 0 covers them all.
    struct Reach
    {
        double up;
        double down;
    };
    std::map<long, Reach> columns;
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QPointF& base = lines[i];
        const QPointF& tip = lines[i + 1];
        if (!finite_point(base) || !finite_point(tip)) continue;
        // Impulses are grouped by the device column of the tip: tips at x 10.1 and 10.15 at scale
        // 3 give 30.3 and 30.45, both column 30.
        const long column = std::lround(tip.x() * scale);
        // A new column starts its reach at the base, so up and down always include the 0 line.
        auto [it, added] = columns.try_emplace(column, Reach{base.y(), base.y()});
        it->second.up = std::min(it->second.up, tip.y());
        it->second.down = std::max(it->second.down, tip.y());
    }
    // The first impulse's base is the 0 line for all columns. Upward lines (smaller y) and
    // downward ones are drawn separately, each starting there.
    const double base_y = lines[0].y();
    QVector<QLineF> merged;
    for (const auto& [column, reach] : columns) {
        // Each merged line sits at its column's device x, turned back into logical units.
        const double x = double(column) / scale;
        if (reach.up < base_y) merged.append(QLineF(x, base_y, x, reach.up));
        if (reach.down > base_y) merged.append(QLineF(x, base_y, x, reach.down));
    }
    applyDefaultAntialiasingHint(painter);
    const QPen old_pen = painter->pen();
    QPen pen = old_pen;
    pen.setCapStyle(Qt::FlatCap); // an impulse stops at the 0 line
    painter->setPen(pen);
    painter->drawLines(merged);
    painter->setPen(old_pen);
}

void ChartCurve::drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    if (lines.size() <= dense_line_points || !is_opaque_solid(painter->pen()))
        return QCPCurve::drawCurveLine(painter, lines);
    applyDefaultAntialiasingHint(painter);
    if (!draw_dense_stroke(painter, lines, clipRect().width())) draw_segments(painter, lines);
}

QuiverArrows::QuiverArrows(QCPAxis* key_axis, QCPAxis* value_axis)
    : QCPAbstractPlottable(key_axis, value_axis), head_(QCPLineEnding::esSpikeArrow)
{
    // Not selectable, which matches selectTest always returning -1.
    setSelectable(QCP::stNone);
    setBrush(Qt::NoBrush);
}

void QuiverArrows::set_arrows(std::vector<Arrow> arrows)
{
    arrows_ = std::move(arrows);
}

void QuiverArrows::set_head(const QCPLineEnding& head)
{
    head_ = head;
}

double QuiverArrows::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1;
}

namespace {

bool in_domain(double v, QCP::SignDomain domain)
{
    // sdPositive and sdNegative both leave out 0 itself.
    return domain == QCP::sdBoth || (domain == QCP::sdPositive && v > 0) || (domain == QCP::sdNegative && v < 0);
}

QCPRange range_of(const std::vector<QuiverArrows::Arrow>& arrows, bool& found, QCP::SignDomain domain,
                  double (QPointF::*coordinate)() const)
{
    QCPRange range;
    // Both ends of every arrow count, filtered by sign. found stays false when no end falls in the
    // domain, and the default range is returned.
    found = false;
    for (const QuiverArrows::Arrow& arrow : arrows) {
        for (const QPointF& p : {arrow.start, arrow.end}) {
            const double v = (p.*coordinate)();
            if (!in_domain(v, domain)) continue;
            if (found) {
                range.expand(v);
            } else {
                range = QCPRange(v, v);
                found = true;
            }
        }
    }
    return range;
}

} // namespace

QCPRange QuiverArrows::getKeyRange(bool& found_range, QCP::SignDomain in_sign_domain) const
{
    return range_of(arrows_, found_range, in_sign_domain, &QPointF::x);
}

QCPRange QuiverArrows::getValueRange(bool& found_range, QCP::SignDomain in_sign_domain, const QCPRange&) const
{
    // The given key range does not restrict values: every arrow counts.
    return range_of(arrows_, found_range, in_sign_domain, &QPointF::y);
}

void QuiverArrows::draw(QCPPainter* painter)
{
    // Without arrows, either axis or a pen, nothing is drawn.
    if (arrows_.empty() || !mKeyAxis || !mValueAxis || mPen.style() == Qt::NoPen) return;
    // A painter that does more than scale is treated as working in logical pixels: rows are
    // rounded at scale 1.
    const double scale = device_scale(painter) > 0 ? device_scale(painter) : 1.0;
    // The clip area is widened by the head's reach, so an arrow ending just outside still shows
    // its head.
    const QRectF visible = QRectF(clipRect())
                               .adjusted(-head_.boundingDistance(), -head_.boundingDistance(), head_.boundingDistance(),
                                         head_.boundingDistance());

    // Shafts on one device row are merged into the intervals they cover; heads that would land on the
    // same device pixel, pointing the same way, are drawn once.
    std::map<long, std::vector<std::pair<double, double>>> rows;
    QVector<QLineF> slanted;
    std::set<std::array<long, 4>> head_keys;
    std::vector<std::pair<QCPVector2D, QCPVector2D>> heads;
    for (const Arrow& arrow : arrows_) {
        const QPointF start = coordsToPixels(arrow.start.x(), arrow.start.y());
        const QPointF end = coordsToPixels(arrow.end.x(), arrow.end.y());
        if (!finite_point(start) || !finite_point(end) || start == end)
            continue; // an arrow of no length points nowhere
        // Arrows whose bounding box, grown by a pixel, misses the widened area are skipped.
        if (!QRectF(start, end).normalized().adjusted(-1, -1, 1, 1).intersects(visible)) continue;
        // If both ends round to the same device row, the arrow joins that row's intervals; other
        // arrows are drawn as they are.
        const long row = std::lround(start.y() * scale);
        if (row == std::lround(end.y() * scale))
            rows[row].emplace_back(std::min(start.x(), end.x()), std::max(start.x(), end.x()));
        else
            slanted.append(QLineF(start, end));
        const QCPVector2D direction = QCPVector2D(end - start).normalized();
        // Heads are keyed by the tip's device pixel and the direction rounded to 1/64. Two arrows
        // ending at the same pixel and pointing right both give (64, 0), and only one head is
        // drawn.
        const std::array<long, 4> key{std::lround(end.x() * scale), std::lround(end.y() * scale),
                                      std::lround(direction.x() * 64), std::lround(direction.y() * 64)};
        if (head_keys.insert(key).second) heads.emplace_back(QCPVector2D(end), QCPVector2D(end - start));
    }

    applyDefaultAntialiasingHint(painter);
    QPen pen = mPen;
    // Flat caps end each shaft exactly at its points.
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    for (auto& [row, intervals] : rows) {
        // After sorting by start, intervals that touch or overlap merge: (0,5), (3,8) and (10,12)
        // draw 0 to 8 and 10 to 12.
        std::sort(intervals.begin(), intervals.end());
        // The row's y is its rounded device row back in logical units, so merged shafts snap to
        // that row.
        const double y = double(row) / scale;
        std::pair<double, double> current = intervals.front();
        for (const auto& next : intervals) {
            if (next.first <= current.second) {
                current.second = std::max(current.second, next.second);
            } else {
                painter->drawLine(QLineF(current.first, y, current.second, y));
                current = next;
            }
        }
        painter->drawLine(QLineF(current.first, y, current.second, y));
    }
    painter->drawLines(slanted);
    // Heads are drawn with the pen as set, not the flat-capped copy.
    painter->setPen(mPen);
    for (const auto& [position, direction] : heads)
        head_.draw(painter, position, direction);
}

void QuiverArrows::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    painter->setPen(mPen);
    // The icon is one arrow across the middle of the rect, pointing right.
    const QPointF from(rect.left(), rect.center().y());
    const QPointF to(rect.right(), rect.center().y());
    painter->drawLine(QLineF(from, to));
    head_.draw(painter, QCPVector2D(to), QCPVector2D(to - from));
}

} // namespace da
