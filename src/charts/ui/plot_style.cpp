#include "charts/ui/plot_style.h"

using namespace Qt::StringLiterals;

namespace da {

QColor setting_color(const PlotSettings& settings, QStringView key)
{
    const QString& text = plot_setting(settings, key);
    if (!is_color(text)) throw ColorError(u"%1: \"%2\" is not a colour"_s.arg(key, text));
    return parse_color(text);
}

PlotDefaults& plot_defaults()
{
    static PlotDefaults defaults;
    return defaults;
}

void push_plot_defaults(const PlotSettings& settings)
{
    // Every text is read in the order of the settings, so the first one that is no colour is the one reported.
    for (const QStringView key : {u"background_color", u"title_color", u"label_color", u"grid_color"})
        setting_color(settings, key);
    const QColor line = setting_color(settings, u"line_color");
    plot_defaults().marker_face = setting_color(settings, u"marker_color");
    plot_defaults().line = line;
}

} // namespace da
