#include "charts/ui/figures.h"

#include "charts/ui/renderers.h"
#include "values/failure_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace da {

namespace {

// A QCustomPlot that asks a layout for its size in inches first, as a figure on a canvas does.
class FigureWidget : public QCustomPlot
{
public:
    explicit FigureWidget(QSize preferred) : preferred_(preferred) {}
    QSize sizeHint() const override { return preferred_; }

    void draw_when_laid_out()
    {
        // QCustomPlot queues a drawing when it is made; dropped, so that the first drawing has the figure's size.
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        mReplotQueued = false;
        draw_when_seen_ = true;
        undrawn_ = true;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        if (!draw_when_seen_) {
            QCustomPlot::resizeEvent(event);
            return;
        }
        // Resizes in a row (the layout, then the scroll bar it brings) are drawn once, at the last size, and only
        // once the figure is in sight: a thousand figures in a scrolling window take neither the time nor the
        // pictures of those out of view.
        setViewport(rect());
        undrawn_ = true;
        update();
    }
    void paintEvent(QPaintEvent* event) override
    {
        if (undrawn_ && draw_when_seen_) {
            undrawn_ = false;
            // Draws the layers into their pictures; the repaint it asks for comes after this one and finds them done.
            replot(rpQueuedRefresh);
        }
        QCustomPlot::paintEvent(event);
    }

private:
    QSize preferred_;
    bool draw_when_seen_ = false;
    bool undrawn_ = false;
};

struct FigureRegistry
{
    std::vector<QPointer<QCustomPlot>> open;
    QPointer<QCustomPlot> current;

    void prune()
    {
        std::erase_if(open, [](const QPointer<QCustomPlot>& f) { return f.isNull(); });
    }
};

FigureRegistry& registry()
{
    static FigureRegistry r;
    return r;
}

// Matplotlib-like sizes at 100 pixels per inch: 10 pt text, 12 pt title, 0.8 pt axis lines.
constexpr int tick_font_px = 14;
constexpr int title_font_px = 17;
const double axis_line_px = points_to_pixels(0.8);

void style_axis_ticks(QCPAxis* axis, const QColor& color)
{
    axis->setTickPen(QPen(color, axis_line_px));
    axis->setSubTickPen(QPen(color, axis_line_px));
    axis->setTickLabelColor(color);
    axis->setTickLabelFont(chart_font(tick_font_px));
    axis->setLabelFont(chart_font(tick_font_px));
}

} // namespace

QFont chart_font(int pixel_size)
{
    QFont font;
    font.setFamilies({u"Vazirmatn"_s, u"Noto Sans"_s, u"Noto Sans Arabic"_s, u"DejaVu Sans"_s});
    font.setPixelSize(pixel_size);
    return font;
}

QCustomPlot* prepare_chart_figure(double width_in, double height_in, const QString& chart_name,
                                  const PlotSettings& settings)
{
    if (!(width_in > 0 && height_in > 0 && width_in < 1000 && height_in < 1000))
        throw ChartError(u"a figure cannot be %1 x %2 inches"_s.arg(width_in).arg(height_in));
    const QSize size(std::max(1, int(std::lround(width_in * figure_dpi))),
                     std::max(1, int(std::lround(height_in * figure_dpi))));
    auto figure = std::make_unique<FigureWidget>(size);
    figure->resize(size);
    figure->setViewport(QRect(QPoint(0, 0), size));

    // Each colour is read at the step that applies it, so a bad text fails there.
    QCPAxisRect* rect = figure->axisRect();
    rect->setBackground(QBrush(setting_color(settings, u"background_color")));

    const QColor label_color = setting_color(settings, u"label_color");
    style_axis_ticks(figure->xAxis, label_color);
    style_axis_ticks(figure->yAxis, label_color);

    // QCustomPlot's top and right axes are hidden by default; shown bare, they close the box.
    const QColor grid_color = setting_color(settings, u"grid_color");
    for (QCPAxis* axis : {figure->xAxis, figure->yAxis, figure->xAxis2, figure->yAxis2})
        axis->setBasePen(QPen(grid_color, axis_line_px, Qt::SolidLine, Qt::SquareCap));
    for (QCPAxis* axis : {figure->xAxis2, figure->yAxis2}) {
        axis->setVisible(true);
        axis->setTicks(false);
        axis->setTickLabels(false);
    }

    figure->xAxis->setLabelColor(label_color);
    figure->yAxis->setLabelColor(label_color);

    const QColor title_color = setting_color(settings, u"title_color");
    figure->plotLayout()->insertRow(0);
    auto* title = new QCPTextElement(figure.get(), chart_name, chart_font(title_font_px));
    title->setTextColor(title_color);
    figure->plotLayout()->addElement(0, 0, title);

    QColor grid_line_color = grid_color;
    grid_line_color.setAlpha(int(std::lround(0.3 * 255)));
    for (QCPAxis* axis : {figure->xAxis, figure->yAxis}) {
        axis->grid()->setVisible(true);
        axis->grid()->setSubGridVisible(false);
        axis->grid()->setPen(QPen(grid_line_color, axis_line_px, Qt::SolidLine));
        // The zero line is an ordinary grid line here.
        axis->grid()->setZeroLinePen(Qt::NoPen);
    }

    // Nothing is drawn on the layer QCustomPlot keeps for a selection rectangle (these figures have none): drawn
    // with the others, it needs no picture of its own to be made, cleared and laid over them at every drawing.
    if (QCPLayer* overlay = figure->layer(u"overlay"_s)) overlay->setMode(QCPLayer::lmLogical);

    FigureRegistry& r = registry();
    r.prune();
    QCustomPlot* result = figure.release();
    r.open.emplace_back(result);
    r.current = result;
    return result;
}

void FigureDeleter::operator()(QCustomPlot* figure) const
{
    close_figure(figure);
    delete figure;
}

DrawnChart draw_chart(const ChartEntry& entry, std::span<const double> values, double width_in, double height_in,
                      const PlotSettings& settings)
{
    DrawnChart drawn;
    try {
        drawn.figure.reset(prepare_chart_figure(width_in, height_in, entry.name, settings));
        entry.func(*drawn.figure, values, entry.params);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        drawn.figure.reset();
        drawn.failure = describe_exception(std::current_exception());
    }
    return drawn;
}

QString chart_not_drawn_line(const QString& chart_name, const QString& failure)
{
    return u"خطا در رسم نمودار %1: %2"_s.arg(chart_name, failure);
}

QCustomPlot* current_figure()
{
    FigureRegistry& r = registry();
    if (r.current && is_figure_open(r.current)) return r.current;
    return nullptr;
}

void close_figure(QCustomPlot* figure)
{
    FigureRegistry& r = registry();
    std::erase_if(r.open, [figure](const QPointer<QCustomPlot>& f) { return f.isNull() || f == figure; });
    if (r.current == figure) r.current = r.open.empty() ? nullptr : r.open.back();
}

void discard_all_figures()
{
    FigureRegistry& r = registry();
    std::vector<QPointer<QCustomPlot>> open;
    open.swap(r.open);
    r.current = nullptr;
    for (const QPointer<QCustomPlot>& figure : open) {
        if (figure && !figure->parent()) delete figure.data();
    }
}

void discard_figures(std::span<const QPointer<QCustomPlot>> figures)
{
    FigureRegistry& r = registry();
    std::unordered_set<const QCustomPlot*> gone;
    for (const QPointer<QCustomPlot>& figure : figures) {
        if (figure) gone.insert(figure.data());
    }
    std::erase_if(r.open, [&gone](const QPointer<QCustomPlot>& f) { return f.isNull() || gone.contains(f.data()); });
    if (!r.current || gone.contains(r.current.data())) r.current = r.open.empty() ? nullptr : r.open.back();
    for (const QPointer<QCustomPlot>& figure : figures)
        delete figure.data();
}

void release_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

int open_figure_count()
{
    FigureRegistry& r = registry();
    r.prune();
    return int(r.open.size());
}

bool is_figure_open(const QCustomPlot* figure)
{
    if (!figure) return false;
    const FigureRegistry& r = registry();
    return std::any_of(r.open.begin(), r.open.end(), [figure](const QPointer<QCustomPlot>& f) { return f == figure; });
}

void draw_when_laid_out(QCustomPlot& figure)
{
    if (auto* widget = dynamic_cast<FigureWidget*>(&figure)) widget->draw_when_laid_out();
}

QCPTextElement* figure_title(const QCustomPlot& figure)
{
    QCPLayoutGrid* layout = figure.plotLayout();
    for (int i = 0; i < layout->elementCount(); ++i) {
        if (auto* title = qobject_cast<QCPTextElement*>(layout->elementAt(i))) return title;
    }
    return nullptr;
}

} // namespace da
