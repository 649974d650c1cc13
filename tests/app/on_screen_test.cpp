// The main window as a real display draws it, with the program's own look (style, palette, font): these tests run on
// the xcb platform, under a virtual X server in the test run ("app_on_screen"), and are skipped on any other.

#include "support/app_fixture.h"

#include "values/ui/app_theme.h"
#include "values/ui/entry_model.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace da::testing {
namespace {

class OnScreenTest : public AppTest
{
protected:
    static bool on_a_display() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    static void SetUpTestSuite()
    {
        if (!on_a_display()) return;
        previous_palette_ = new QPalette(QApplication::palette());
        apply_application_look(*qApp);
    }
    static void TearDownTestSuite()
    {
        if (!previous_palette_) return;
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(*previous_palette_);
        delete previous_palette_;
        previous_palette_ = nullptr;
    }
    void SetUp() override
    {
        if (!on_a_display()) GTEST_SKIP() << "needs the xcb platform";
        AppTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app));
    }

    // The rows of the results table as drawn now.
    QImage rows_picture() const
    {
        QCoreApplication::processEvents();
        QTreeWidget* tree = app->result_tree();
        return tree->grab(tree->viewport()->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    static inline QPalette* previous_palette_ = nullptr;
};

// The darkest pixel of a picture, by its lightness.
int darkest(const QImage& picture)
{
    int least = 255;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            least = std::min(least, QColor(row[x]).lightness());
    }
    return least;
}

TEST_F(OnScreenTest, OldResultsAreDrawnInTheDisabledTextColourUntilTheNextComputation)
{
    set_entry_texts({"3.5", "7", "1.25", "9", "4", "6.5"});
    for (auto& option : app->analysis_options())
        option.second = true;
    app->calculate();
    ASSERT_GT(app->result_tree()->topLevelItemCount(), 0);
    const QImage computed = rows_picture();
    const QImage header_before = app->result_tree()->header()->grab().toImage();
    const QPalette palette = QApplication::palette();
    const int text = palette.color(QPalette::Active, QPalette::Text).lightness();
    const int disabled = palette.color(QPalette::Disabled, QPalette::Text).lightness();
    ASSERT_GE(disabled, text + 80) << "the disabled text is clearly lighter";
    EXPECT_LE(darkest(computed), text + 16) << "fresh results are in the text colour";

    // Any change of the data: the rows, the selected cell too, are no darker than the disabled text colour.
    app->entries().set_text(1, QStringLiteral("8"));
    const QImage changed = rows_picture();
    EXPECT_TRUE(changed != computed);
    EXPECT_GE(darkest(changed), disabled - 24);
    EXPECT_TRUE(app->result_tree()->header()->grab().toImage() == header_before) << "the headings stay as they are";
    // Computing again draws the rows as before, pixel for pixel.
    app->entries().set_text(1, QStringLiteral("7"));
    EXPECT_GE(darkest(rows_picture()), disabled - 24) << "the same texts again are still not computed";
    app->calculate();
    EXPECT_TRUE(rows_picture() == computed);

    // A grid rebuilt by the count dialog's command fades them too.
    app->create_entries(20);
    EXPECT_GE(darkest(rows_picture()), disabled - 24);
}

TEST_F(OnScreenTest, EveryItemOfTheMenuBarShowsAtTheWindowsSize)
{
    ASSERT_EQ(app->size(), QSize(800, 600));
    QMenuBar* bar = app->menuBar();
    QCoreApplication::processEvents();
    const QList<QAction*> items = bar->actions();
    ASSERT_EQ(items.size(), 9);
    for (QAction* item : items) {
        SCOPED_TRACE(item->text().toStdString());
        const QRect place = bar->actionGeometry(item);
        EXPECT_FALSE(place.isEmpty());
        EXPECT_TRUE(bar->rect().contains(place));
    }
    // Qt's button for the items that do not fit stays hidden.
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
}

} // namespace
} // namespace da::testing
