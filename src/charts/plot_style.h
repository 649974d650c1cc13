#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

#include "charts/chart_errors.h"

namespace da {

// One chart style setting: a key such as "grid_color" and its colour text, kept as typed.
struct PlotSetting
{
    QString key;
    QString value;
};
using PlotSettings = std::vector<PlotSetting>;

// The six settings with their start values, in their fixed order.
PlotSettings default_plot_settings();

// The text of the setting `key`; throws std::out_of_range when there is no such setting.
QString& plot_setting(PlotSettings& settings, QStringView key);
const QString& plot_setting(const PlotSettings& settings, QStringView key);

// The nine colour names offered in the colour drop-down lists.
QStringList default_color_options();

// Reads a colour text: whatever QColor accepts as a name (SVG names, #RGB, #RRGGBB, ...) and the
// two Tk names "dark green" and "dark gray" used by buttons. Throws ColorError otherwise.
QColor parse_color(const QString& text);
bool is_color(const QString& text);

// The colour of setting `key`; ColorError names the setting when its text is not a colour.
QColor setting_color(const PlotSettings& settings, QStringView key);

// The plotting layer's process-wide defaults, written by push_plot_defaults. Only the marker face
// colour changes what the charts of this application look like; the others are kept for completeness.
struct PlotDefaults
{
    QColor axes_background{Qt::white};
    QColor title_color{Qt::black};
    QColor label_color{Qt::black};
    QColor grid_color{0xb0, 0xb0, 0xb0};
    QColor line_color{0x1f, 0x77, 0xb4};
    std::optional<QColor> marker_face; // unset until the first push
};

PlotDefaults& plot_defaults();

// Writes background, title, label, grid, line and marker colour into plot_defaults(), in that order.
// Stops with ColorError at the first text that is not a colour: the ones before it stay written.
void push_plot_defaults(const PlotSettings& settings);

} // namespace da
