// The customisation window with texts that are no colour: marked at once, named in a warning on confirm, never
// reaching a chart, and the colour dialog of each row.

#include "support/app_fixture.h"

#include "charts/plot_settings.h"
#include "charts/ui/plot_style.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace da::testing {
namespace {

class CustomisationTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        open();
    }
    void open()
    {
        choose(QStringLiteral("open_plot_customization_window"));
        ASSERT_TRUE(window_exists(app->customization_window()));
    }
    void close_window()
    {
        app->customization_window()->close();
        flush_deletions();
    }
    QComboBox* combo(const QString& key) const { return find_named<QComboBox>(app->customization_window(), key); }
    QPushButton* button(const QString& name) const
    {
        return find_named<QPushButton>(app->customization_window(), name);
    }
    // Pixels of the red frame in the picture of the combo box.
    static int red_pixels(QComboBox* box)
    {
        const QImage image = box->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 180 && c.green() < 60 && c.blue() < 60;
            }
        return count;
    }
};

TEST_F(CustomisationTest, ATextThatIsNoColourIsMarkedNamedAndNeverKept)
{
    const QString long_text(300, u'x');
    struct Case
    {
        QString text;
        QString warning; // on confirm, for the title colour
    };
    const Case cases[] = {
        {QString(), QStringLiteral("برای «رنگ عنوان» رنگی نوشته نشده است.")},
        {QStringLiteral("   "), QStringLiteral("برای «رنگ عنوان» رنگی نوشته نشده است.")},
        {QStringLiteral("steelbleu"), QStringLiteral("متن «steelbleu» برای «رنگ عنوان» یک رنگ نیست.")},
        {QStringLiteral("#12345"), QStringLiteral("متن «#12345» برای «رنگ عنوان» یک رنگ نیست.")},
        {QStringLiteral("#gggggg"), QStringLiteral("متن «#gggggg» برای «رنگ عنوان» یک رنگ نیست.")},
        {QStringLiteral("قرمز"), QStringLiteral("متن «قرمز» برای «رنگ عنوان» یک رنگ نیست.")},
        {long_text, QStringLiteral("متن «%1…» برای «رنگ عنوان» یک رنگ نیست.").arg(QString(40, u'x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        QComboBox* title = combo(QStringLiteral("title_color"));
        EXPECT_EQ(red_pixels(title), 0);
        title->setEditText(c.text);
        // At once: the red frame and a tooltip that says what is wrong.
        EXPECT_GT(red_pixels(title), 20);
        EXPECT_FALSE(title->toolTip().isEmpty());
        EXPECT_LE(title->toolTip().size(), 120) << "a long text is cut in the tooltip";
        EXPECT_EQ(plot_setting(app->plot_settings(), u"title_color"), QStringLiteral("black"))
            << "the setting keeps its last colour";

        prompts.clear();
        const auto previous_marker = plot_defaults().marker_face;
        button(QStringLiteral("apply_plot_customizations"))->click();
        ASSERT_EQ(prompts.calls().size(), 1u);
        EXPECT_EQ(prompts.calls()[0].message_kind, MessageKind::Warning);
        EXPECT_EQ(prompts.calls()[0].title, QStringLiteral("هشدار"));
        EXPECT_EQ(prompts.calls()[0].text, c.warning);
        EXPECT_TRUE(window_exists(app->customization_window()));
        EXPECT_EQ(plot_defaults().marker_face, previous_marker) << "nothing is pushed";
        EXPECT_TRUE(console.lines().isEmpty());

        // Closing leaves the last colour in place; the next opening shows it.
        close_window();
        EXPECT_EQ(plot_setting(app->plot_settings(), u"title_color"), QStringLiteral("black"));
        open();
        EXPECT_EQ(combo(QStringLiteral("title_color"))->currentText(), QStringLiteral("black"));
    }
}

TEST_F(CustomisationTest, AColourIsTakenWholeWhenTheRowIsLeftNeverAPrefixWhileTyping)
{
    // "#123" and "blue" are colours on the way to "#12345" and "bluee", which are none.
    const struct
    {
        QString key;
        QString typed;
        QString kept;
    } cases[] = {{QStringLiteral("title_color"), QStringLiteral("#12345"), QStringLiteral("black")},
                 {QStringLiteral("line_color"), QStringLiteral("bluee"), QStringLiteral("steelblue")}};
    QApplication::setActiveWindow(app->customization_window());
    const auto type = [](QComboBox* box, const QString& text) {
        box->lineEdit()->setFocus();
        box->lineEdit()->clear();
        for (const QChar ch : text)
            QTest::keyClick(box->lineEdit(), ch.toLatin1());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QComboBox* box = combo(c.key);
        box->lineEdit()->setFocus();
        box->lineEdit()->clear();
        for (const QChar ch : c.typed) {
            QTest::keyClick(box->lineEdit(), ch.toLatin1());
            EXPECT_EQ(plot_setting(app->plot_settings(), c.key), c.kept) << box->currentText().toStdString();
        }
        EXPECT_EQ(box->currentText(), c.typed);
        // Leaving the row (Tab goes on to its colour button) takes no text that is not a colour as a whole.
        QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
        EXPECT_FALSE(box->lineEdit()->hasFocus());
        EXPECT_EQ(plot_setting(app->plot_settings(), c.key), c.kept);
    }
    // A whole colour is taken when the row is left, not before.
    QComboBox* title = combo(QStringLiteral("title_color"));
    type(title, QStringLiteral("#123456"));
    EXPECT_EQ(plot_setting(app->plot_settings(), u"title_color"), QStringLiteral("black"));
    QTest::keyClick(title->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(plot_setting(app->plot_settings(), u"title_color"), QStringLiteral("#123456"));
    // And on confirm, with the text still being typed.
    QComboBox* line = combo(QStringLiteral("line_color"));
    type(line, QStringLiteral("navy"));
    EXPECT_EQ(plot_setting(app->plot_settings(), u"line_color"), QStringLiteral("steelblue"));
    button(QStringLiteral("apply_plot_customizations"))->click();
    EXPECT_EQ(plot_setting(app->plot_settings(), u"line_color"), QStringLiteral("navy"));
    EXPECT_TRUE(prompts.calls().empty());
    EXPECT_FALSE(window_exists(app->customization_window()));
}

TEST_F(CustomisationTest, NamesOutsideTheListAndTheColourDialogWork)
{
    QComboBox* grid = combo(QStringLiteral("grid_color"));
    grid->setEditText(QStringLiteral("navy"));
    EXPECT_EQ(red_pixels(grid), 0);
    EXPECT_TRUE(grid->toolTip().isEmpty());
    QApplication::setActiveWindow(app->customization_window());
    grid->lineEdit()->setFocus();
    QTest::keyClick(grid->lineEdit(), Qt::Key_Tab); // the row is left
    EXPECT_EQ(plot_setting(app->plot_settings(), u"grid_color"), QStringLiteral("navy"));

    // The dialog starts from the box's colour and writes the chosen one as #rrggbb.
    prompts.answer(QStringLiteral("#1A2B3C"));
    button(QStringLiteral("choose_grid_color"))->click();
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.calls()[0].kind, PromptCall::Kind::ChooseColor);
    EXPECT_EQ(prompts.calls()[0].text, QStringLiteral("#000080"));
    EXPECT_EQ(prompts.calls()[0].parent, app->customization_window().data());
    EXPECT_EQ(grid->currentText(), QStringLiteral("#1a2b3c"));
    EXPECT_EQ(plot_setting(app->plot_settings(), u"grid_color"), QStringLiteral("#1a2b3c"));

    // A refused text is mended by the dialog; a cancelled dialog changes nothing.
    grid->setEditText(QStringLiteral("#gggggg"));
    prompts.answer(QStringLiteral("#00ff00"));
    button(QStringLiteral("choose_grid_color"))->click();
    EXPECT_EQ(grid->currentText(), QStringLiteral("#00ff00"));
    EXPECT_EQ(red_pixels(grid), 0);
    prompts.answer(std::nullopt);
    button(QStringLiteral("choose_grid_color"))->click();
    EXPECT_EQ(grid->currentText(), QStringLiteral("#00ff00"));

    for (const QString& key : {"background_color", "title_color", "label_color", "line_color", "marker_color"})
        EXPECT_TRUE(find_named<QPushButton>(app->customization_window(), QStringLiteral("choose_") + key));
    prompts.clear();
    button(QStringLiteral("apply_plot_customizations"))->click();
    EXPECT_TRUE(prompts.calls().empty());
    EXPECT_FALSE(window_exists(app->customization_window()));
}

} // namespace
} // namespace da::testing
