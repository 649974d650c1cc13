#pragma once

// The chart style settings as the user types them: six colour texts under fixed keys, and the colour names
// offered in the customisation window's lists. Reading the texts as colours is the interface's business.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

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

} // namespace da
