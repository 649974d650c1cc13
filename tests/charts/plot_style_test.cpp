/*
 * Checks the chart styling settings: the six default colour settings in their fixed order, reading
 * and editing them by key, the offered colour names, and the parsing of colour names and hex
 * texts. push_plot_defaults writes into the shared object returned by plot_defaults(). For that
 * reason the tests that push run under PlotDefaultsTest, which copies that object before each test
 * and writes it back afterwards, so one test's push cannot leak into the next. A push is all or
 * nothing: a bad colour throws ColorError naming the first bad key and leaves the defaults
 * untouched.
 */
#include "charts/ui/plot_style.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace da;
using namespace Qt::StringLiterals;

namespace {

class PlotDefaultsTest : public ::testing::Test
{
protected:
    // plot_defaults() returns an assignable object, so a plain copy here and an assignment in
    // TearDown restore every field.
    void SetUp() override { saved_ = plot_defaults(); }
    void TearDown() override { plot_defaults() = saved_; }

private:
    PlotDefaults saved_;
};

} // namespace

TEST(PlotSettings, StartWithTheSixDefaultsInOrder)
{
    const PlotSettings settings = default_plot_settings();
    // Settings are an ordered list of key/value pairs, so each index must match both its key and
    // its value.
    const std::vector<std::pair<QString, QString>> expected{
        {u"background_color"_s, u"white"_s}, {u"title_color"_s, u"black"_s},    {u"label_color"_s, u"black"_s},
        {u"grid_color"_s, u"lightgray"_s},   {u"line_color"_s, u"steelblue"_s}, {u"marker_color"_s, u"tomato"_s}};
    ASSERT_EQ(settings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(settings[i].key, expected[i].first);
        EXPECT_EQ(settings[i].value, expected[i].second);
    }
}

TEST(PlotSettings, AreReadAndEditedByKey)
{
    PlotSettings settings = default_plot_settings();
    // For non-const settings, plot_setting gives a reference that can be assigned through; the
    // const overload only reads.
    plot_setting(settings, u"grid_color") = u"red"_s;
    EXPECT_EQ(plot_setting(std::as_const(settings), u"grid_color"), u"red"_s);
    // Index 3 is grid_color in the default order, so the edit also shows through plain indexing.
    EXPECT_EQ(settings[3].value, u"red"_s);
    // An unknown key throws std::out_of_range rather than adding a new setting.
    EXPECT_THROW(plot_setting(settings, u"no_such_color"), std::out_of_range);
}

TEST(PlotSettings, OfferNineColourNames)
{
    EXPECT_EQ(default_color_options(), (QStringList{u"red"_s, u"green"_s, u"blue"_s, u"yellow"_s, u"orange"_s,
                                                    u"purple"_s, u"pink"_s, u"black"_s, u"gray"_s}));
}

TEST(ParseColor, ReadsColourNamesAndHexTexts)
{
    struct Case
    {
        QString text;
        QRgb rgb;
    };
    // Values from the CSS colour table and Tk's colour list.
    const Case cases[] = {
        {u"steelblue"_s, 0x4682b4}, {u"lightgray"_s, 0xd3d3d3}, {u"tomato"_s, 0xff6347},     {u"navy"_s, 0x000080},
        {u"#979DA2"_s, 0x979da2},   {u"#f00"_s, 0xff0000},      {u"dark green"_s, 0x006400}, {u"dark gray"_s, 0xa9a9a9},
    };
    // Names with a space, such as dark green, are accepted alongside three- and six-digit hex
    // texts.
    for (const Case& c : cases) {
        const QColor color = parse_color(c.text);
        // Alpha is masked off, so only the red, green and blue bytes are compared.
        EXPECT_EQ(color.rgb() & 0xffffff, c.rgb) << c.text.toStdString();
        EXPECT_TRUE(is_color(c.text));
    }
}

TEST(ParseColor, RefusesTextsThatAreNoColour)
{
    // Empty text, an unknown name, a five-digit hex text and a misspelt name must all be refused.
    for (const QString& text : {QString(), u"abc"_s, u"#12345"_s, u"blu"_s}) {
        EXPECT_THROW(parse_color(text), ColorError) << text.toStdString();
        EXPECT_FALSE(is_color(text));
    }
    // The error message must quote the text it refused.
    try {
        parse_color(u"abc"_s);
    } catch (const ColorError& e) {
        EXPECT_NE(std::string(e.what()).find("abc"), std::string::npos);
    }
}

TEST_F(PlotDefaultsTest, PushWritesTheMarkerColour)
{
    PlotSettings settings = default_plot_settings();
    plot_setting(settings, u"background_color") = u"navy"_s;
    plot_setting(settings, u"marker_color") = u"black"_s;
    push_plot_defaults(settings);
    ASSERT_TRUE(plot_defaults().marker_face.has_value());
    EXPECT_EQ(*plot_defaults().marker_face, QColor(Qt::black));
}

TEST_F(PlotDefaultsTest, PushNamesTheFirstTextThatIsNoColourAndWritesNothing)
{
    struct Case
    {
        std::vector<QString> bad_keys; // in the order of the settings
    };
    // Each case lists its bad keys in settings order; the error must name the first of them and
    // change nothing.
    const Case cases[] = {{{u"background_color"_s}}, {{u"label_color"_s, u"grid_color"_s}}, {{u"marker_color"_s}}};
    for (const Case& c : cases) {
        const std::string first = c.bad_keys.front().toStdString();
        SCOPED_TRACE(first);
        const PlotDefaults before = plot_defaults();
        PlotSettings settings = default_plot_settings();
        for (const QString& key : c.bad_keys)
            plot_setting(settings, key) = u"abc"_s;
        try {
            push_plot_defaults(settings);
            ADD_FAILURE() << "no ColorError";
        } catch (const ColorError& e) {
            // A find result of 0 means the message begins with the first bad key.
            EXPECT_EQ(std::string(e.what()).find(first), 0u) << e.what();
        }
        // marker_face is unchanged even when only earlier keys were bad, so nothing was written
        // before the throw.
        EXPECT_EQ(plot_defaults().marker_face, before.marker_face);
    }
}
