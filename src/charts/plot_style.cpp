/*
 * Adds colour reading to the chart style settings: parse_color turns a setting text into a QColor
 * or throws ColorError, is_color answers the same question without throwing, and setting_color
 * joins lookup and reading. push_plot_defaults copies six settings into the single PlotDefaults
 * object that plot_defaults hands out.
 */
#include "charts/plot_style.h"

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

QColor parse_color(const QString& text)
{
    // Tk's spaced names as Tk defines them; QColor alone would also read any spaced spelling.
    if (text == u"dark green") return QColor(0x00, 0x64, 0x00);
    if (text == u"dark gray") return QColor(0xa9, 0xa9, 0xa9);
    // fromString gives an invalid colour for text it cannot read; that becomes a ColorError
    // quoting the text.
    QColor color = QColor::fromString(text);
    if (!color.isValid()) throw ColorError(u"\"%1\" is not a colour"_s.arg(text));
    return color;
}

bool is_color(const QString& text)
{
    try {
        parse_color(text);
        return true;
    } catch (const ColorError&) {
        return false;
    }
}

QColor setting_color(const PlotSettings& settings, QStringView key)
{
    const QString& text = plot_setting(settings, key);
    // Checking first lets the error name the setting's key; the text is then parsed a second time
    // to get the value.
    if (!is_color(text)) throw ColorError(u"%1: \"%2\" is not a colour"_s.arg(key, text));
    return parse_color(text);
}

PlotDefaults& plot_defaults()
{
    // A function-local static, built on the first call and shared by every caller for the rest of
    // the process.
    static PlotDefaults defaults;
    return defaults;
}

void push_plot_defaults(const PlotSettings& settings)
{
    PlotDefaults& defaults = plot_defaults();
    // Each colour is read and written before the next is looked at, so a bad text stops the push there.
    defaults.axes_background = setting_color(settings, u"background_color");
    defaults.title_color = setting_color(settings, u"title_color");
    defaults.label_color = setting_color(settings, u"label_color");
    defaults.grid_color = setting_color(settings, u"grid_color");
    defaults.line_color = setting_color(settings, u"line_color");
    // Assigning sets marker_face, which stays unset until a push reaches this last step.
    defaults.marker_face = setting_color(settings, u"marker_color");
}

} // namespace da
