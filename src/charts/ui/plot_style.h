#pragma once

// The chart style settings read as colours, and the plotting layer's process-wide defaults.

#include "charts/chart_errors.h"
#include "charts/plot_settings.h"
#include "values/ui/colors.h"

#include <QColor>
#include <QStringView>

#include <optional>

namespace da {

// The colour of setting `key`; ColorError names the setting when its text is not a colour.
QColor setting_color(const PlotSettings& settings, QStringView key);

// The plotting layer's process-wide defaults, written by push_plot_defaults. Of the six colours only the
// marker face (line and stem markers, the Q-Q plot's markers) and the line colour (the Q-Q plot's reference line)
// change what a chart looks like, so only they are kept.
struct PlotDefaults
{
    std::optional<QColor> marker_face; // unset until the first push
    std::optional<QColor> line;        // unset until the first push
};

PlotDefaults& plot_defaults();

// Reads background, title, label, grid, line and marker colour, in that order, and writes the line and marker
// colours into plot_defaults(). Stops with ColorError at the first text that is not a colour, writing nothing.
void push_plot_defaults(const PlotSettings& settings);

} // namespace da
