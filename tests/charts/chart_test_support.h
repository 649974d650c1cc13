#pragma once

// Helpers for the chart tests: figures that are discarded after each test, and readers of what a
// figure holds (plottables, items, points).

#include "charts/ui/figures.h"
#include "charts/ui/plot_style.h"

#include <QColor>
#include <QPointF>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>
#include <vector>

namespace da::test {

// Lines and marker sizes are given in points; figures have 100 pixels per inch.
inline double pt(double points)
{
    return points * 100.0 / 72.0;
}

// Each test starts with the process-wide plot defaults as they were and leaves no figure open.
class ChartTest : public ::testing::Test
{
protected:
    void SetUp() override { saved_defaults_ = plot_defaults(); }
    void TearDown() override
    {
        discard_all_figures();
        plot_defaults() = saved_defaults_;
    }

    QCustomPlot& new_figure(const QString& name = QStringLiteral("Chart"))
    {
        return *prepare_chart_figure(5, 4, name, default_plot_settings());
    }

private:
    PlotDefaults saved_defaults_;
};

template <typename T> std::vector<T*> plottables_of(QCustomPlot& figure)
{
    std::vector<T*> found;
    for (int i = 0; i < figure.plottableCount(); ++i) {
        if (auto* p = dynamic_cast<T*>(figure.plottable(i))) found.push_back(p);
    }
    return found;
}

template <typename T> std::vector<T*> items_of(QCustomPlot& figure)
{
    std::vector<T*> found;
    for (int i = 0; i < figure.itemCount(); ++i) {
        if (auto* item = dynamic_cast<T*>(figure.item(i))) found.push_back(item);
    }
    return found;
}

inline std::vector<QPointF> points_of(const QCPCurve& curve)
{
    std::vector<QPointF> points;
    for (auto it = curve.data()->constBegin(); it != curve.data()->constEnd(); ++it)
        points.emplace_back(it->key, it->value);
    return points;
}

inline std::vector<QPointF> points_of(const QCPGraph& graph)
{
    std::vector<QPointF> points;
    for (auto it = graph.data()->constBegin(); it != graph.data()->constEnd(); ++it)
        points.emplace_back(it->key, it->value);
    return points;
}

inline std::vector<QPointF> points_of(const QCPBars& bars)
{
    std::vector<QPointF> points;
    for (auto it = bars.data()->constBegin(); it != bars.data()->constEnd(); ++it)
        points.emplace_back(it->key, it->value);
    return points;
}

// Colour and opacity, compared as 8-bit channels.
inline void expect_color(const QColor& actual, const char* name, double alpha = 1.0)
{
    const QColor expected(QString::fromLatin1(name));
    ASSERT_TRUE(expected.isValid()) << name;
    EXPECT_EQ(actual.red(), expected.red()) << name;
    EXPECT_EQ(actual.green(), expected.green()) << name;
    EXPECT_EQ(actual.blue(), expected.blue()) << name;
    EXPECT_NEAR(actual.alphaF(), alpha, 0.5 / 255) << name;
}

inline void expect_points(const std::vector<QPointF>& actual, const std::vector<QPointF>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-12) << "point " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-12) << "point " << i;
    }
}

// Texts compared code point by code point, so that a missing zero-width non-joiner shows.
inline void expect_same_text(const QString& actual, const QString& expected)
{
    EXPECT_EQ(actual.toUcs4(), expected.toUcs4()) << actual.toStdString() << " vs " << expected.toStdString();
}

} // namespace da::test
