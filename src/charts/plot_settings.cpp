/*
 * Keeps the chart style settings as an ordered list of key and colour-text pairs, found by linear
 * search, together with the fixed list of colour names offered to the user.
 */
#include "charts/plot_settings.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace da {

PlotSettings default_plot_settings()
{
    return {
        {u"background_color"_s, u"white"_s}, {u"title_color"_s, u"black"_s},    {u"label_color"_s, u"black"_s},
        {u"grid_color"_s, u"lightgray"_s},   {u"line_color"_s, u"steelblue"_s}, {u"marker_color"_s, u"tomato"_s},
    };
}

namespace {

// One template serves both overloads, since auto& takes the constness of Settings. When keys are
// duplicated, the first one wins.
template <typename Settings> auto& find_setting(Settings& settings, QStringView key)
{
    for (auto& setting : settings) {
        if (setting.key == key) return setting.value;
    }
    throw std::out_of_range("no chart setting named " + key.toString().toStdString());
}

} // namespace

QString& plot_setting(PlotSettings& settings, QStringView key)
{
    return find_setting(settings, key);
}

const QString& plot_setting(const PlotSettings& settings, QStringView key)
{
    return find_setting(settings, key);
}

QStringList default_color_options()
{
    return {u"red"_s, u"green"_s, u"blue"_s, u"yellow"_s, u"orange"_s, u"purple"_s, u"pink"_s, u"black"_s, u"gray"_s};
}

} // namespace da
