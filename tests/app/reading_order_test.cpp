// Texts in their reading order: each mixed text is drawn by its real widget, and the places of its parts are
// found in the picture by matching the picture of each part drawn alone by the same widget.

#include "support/app_fixture.h"

#include "values/ui/app_theme.h"
#include "values/ui/reading_order_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeWidget>

#include <functional>
#include <limits>

namespace da::testing {
namespace {

// How one widget shows a text: it takes the text, and gives the picture of the region where the text is drawn.
struct TextSurface
{
    std::function<void(const QString&)> set_text;
    std::function<QImage()> picture;
    // The region is of one colour apart from the text, so no picture without text is needed; its width may follow
    // the text.
    bool flat = false;
};

int difference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

QRgb most_frequent_colour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// The box of the pixels that differ from the picture without text.
QRect ink_box(const QImage& image, const QImage& blank)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (difference(image.pixel(x, y), blank.pixel(x, y)) > 60) box |= QRect(x, y, 1, 1);
    return box;
}

// The left edge of the best match of `part` (its ink in `box`) in `whole`, on the same rows.
int best_match(const QImage& whole, const QImage& part, const QRect& box)
{
    int best_x = -1;
    long best = std::numeric_limits<long>::max();
    for (int x = 0; x + box.width() <= whole.width(); ++x) {
        long sum = 0;
        for (int y = box.top(); y <= box.bottom() && sum < best; ++y)
            for (int dx = 0; dx < box.width(); ++dx)
                sum += difference(whole.pixel(x + dx, y), part.pixel(box.left() + dx, y));
        if (sum < best) {
            best = sum;
            best_x = x;
        }
    }
    return best_x;
}

// Where each part of `whole` stands in its picture, from the left; the parts are given in reading order.
std::vector<int> part_positions(const TextSurface& surface, const QString& whole, const QStringList& parts)
{
    auto draw = [&](const QString& text) {
        surface.set_text(text);
        return surface.picture().convertToFormat(QImage::Format_RGB32);
    };
    const QImage picture = draw(whole);
    QImage blank = draw(QString());
    std::vector<int> positions;
    for (const QString& part : parts) {
        const QImage alone = draw(part);
        if (surface.flat) {
            blank = QImage(alone.size(), QImage::Format_RGB32);
            blank.fill(most_frequent_colour(alone));
        }
        const QRect box = ink_box(alone, blank);
        EXPECT_FALSE(box.isEmpty()) << part.toStdString() << " leaves no ink";
        EXPECT_EQ(picture.height(), alone.height());
        if (box.isEmpty() || picture.height() != alone.height()) return {};
        positions.push_back(best_match(picture, alone, box));
    }
    surface.set_text(whole);
    return positions;
}

// The parts of a right-to-left text stand from right to left: the first part is the rightmost.
void expect_right_to_left(const TextSurface& surface, const QString& whole, const QStringList& parts)
{
    SCOPED_TRACE(whole.toStdString());
    const std::vector<int> x = part_positions(surface, whole, parts);
    ASSERT_EQ(x.size(), std::size_t(parts.size()));
    for (std::size_t i = 1; i < x.size(); ++i)
        EXPECT_LT(x[i], x[i - 1]) << "\"" << parts[qsizetype(i)].toStdString() << "\" should stand left of \""
                                  << parts[qsizetype(i - 1)].toStdString() << "\"";
}

QImage crop(QWidget* widget, const QRect& rect)
{
    return widget->grab(rect).toImage();
}

// The program's own look for the tests of this file; the other tests keep Qt's plain look.
class ReadingOrderTest : public AppTest
{
protected:
    static void SetUpTestSuite()
    {
        previous_style_ = QApplication::style()->name();
        QApplication::setStyle(make_application_style());
        qApp->setStyleSheet(button_style_sheet());
    }
    static void TearDownTestSuite()
    {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(previous_style_);
    }

    // An item of the main window's menu bar, drawn where the bar puts it.
    TextSurface menu_bar_item(const QString& command) const
    {
        QAction* action = find_named<QAction>(app.data(), command);
        QMenuBar* bar = app->menuBar();
        return {[action](const QString& text) { action->setText(text); },
                [bar, action] { return crop(bar, bar->actionGeometry(action)); }, true};
    }

    static TextSurface fixed_widget(QWidget* widget, std::function<void(const QString&)> set_text)
    {
        widget->setFixedSize(widget->size());
        return {std::move(set_text), [widget] { return widget->grab().toImage(); }};
    }

    static inline QString previous_style_;
};

TEST_F(ReadingOrderTest, MenuBarItemsReadFromTheRight)
{
    // Wide enough for every item: at 800 pixels the last ones wait behind the bar's overflow button.
    app->resize(1400, 600);
    expect_right_to_left(menu_bar_item(QStringLiteral("open_word_export_window")), QStringLiteral("خروجی Word"),
                         {QStringLiteral("خروجی"), QStringLiteral("Word")});
    expect_right_to_left(menu_bar_item(QStringLiteral("save_results_to_csv")), QStringLiteral("ذخیره نتایج به CSV"),
                         {QStringLiteral("ذخیره نتایج به"), QStringLiteral("CSV")});
}

TEST_F(ReadingOrderTest, ButtonsCheckBoxesAndLabelsReadFromTheRight)
{
    choose(QStringLiteral("open_word_export_window"));
    auto* button = find_named<QPushButton>(app->word_export_window(), QStringLiteral("save_selected_plots_to_word"));
    ASSERT_TRUE(button);
    const QString button_text = button->text();
    expect_right_to_left(fixed_widget(button, [button](const QString& text) { button->setText(text); }), button_text,
                         {QStringLiteral("ذخیره نمودارها در"), QStringLiteral("Word")});

    auto* box = app->word_export_window()->findChildren<QCheckBox*>().value(0);
    ASSERT_TRUE(box);
    box->setText(QStringLiteral("نمودار Histogram"));
    box->adjustSize();
    expect_right_to_left(fixed_widget(box, [box](const QString& text) { box->setText(text); }),
                         QStringLiteral("نمودار Histogram"), {QStringLiteral("نمودار"), QStringLiteral("Histogram")});

    auto* label = app->word_export_window()->findChildren<QLabel*>().value(0);
    ASSERT_TRUE(label);
    const QString heading = label->text();
    expect_right_to_left(fixed_widget(label, [label](const QString& text) { label->setText(text); }), heading,
                         {QStringLiteral("انتخاب نمودارها برای انتقال به"), QStringLiteral("Word")});
}

TEST_F(ReadingOrderTest, TableHeadingsAndCellsReadFromTheRight)
{
    QTreeWidget* tree = app->result_tree();
    QHeaderView* header = tree->header();
    const QRect last(header->sectionViewportPosition(3), 0, header->sectionSize(3), header->height());
    auto heading = [tree](const QString& text) { tree->headerItem()->setText(3, text); };
    expect_right_to_left({heading, [header, last] { return crop(header, last); }}, QStringLiteral("مقدار Word"),
                         {QStringLiteral("مقدار"), QStringLiteral("Word")});

    auto* row = new QTreeWidgetItem(tree);
    const QRect cell = tree->visualItemRect(row);
    const QRect first_cell(cell.left(), cell.top(), header->sectionSize(0), cell.height());
    expect_right_to_left({[row](const QString& text) { row->setText(0, text); },
                          [tree, first_cell] { return crop(tree->viewport(), first_cell); }},
                         QStringLiteral("میانگین Word"), {QStringLiteral("میانگین"), QStringLiteral("Word")});
}

TEST_F(ReadingOrderTest, MenuItemsAndMessageBoxesReadFromTheRight)
{
    QMenu menu;
    menu.addAction(QStringLiteral("a long item that keeps the menu's width"));
    QAction* item = menu.addAction(QString());
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(wait_until([&] { return menu.isVisible(); }));
    expect_right_to_left({[item](const QString& text) { item->setText(text); },
                          [&menu, item] { return crop(&menu, menu.actionGeometry(item)); }},
                         QStringLiteral("خروجی Word"), {QStringLiteral("خروجی"), QStringLiteral("Word")});
    menu.close();

    QMessageBox message(QMessageBox::Information, QStringLiteral("موفق"),
                        QStringLiteral("فایل Word با موفقیت ذخیره شد."));
    message.show();
    auto* text = message.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(text);
    expect_right_to_left(fixed_widget(text, [text](const QString& t) { text->setText(t); }),
                         QStringLiteral("فایل Word با موفقیت ذخیره شد."),
                         {QStringLiteral("فایل"), QStringLiteral("Word"), QStringLiteral("با موفقیت ذخیره شد.")});
}

// The measure can fail: with Qt's plain style a button puts the Persian words first, on the left.
TEST_F(ReadingOrderTest, PlainStyleWouldPutPersianFirst)
{
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    QPushButton button(QStringLiteral("خروجی Word"));
    button.setStyle(plain.get());
    button.resize(200, 40);
    const std::vector<int> x =
        part_positions(fixed_widget(&button, [&button](const QString& text) { button.setText(text); }), button.text(),
                       {QStringLiteral("خروجی"), QStringLiteral("Word")});
    ASSERT_EQ(x.size(), 2u);
    EXPECT_LT(x[0], x[1]);
}

} // namespace
} // namespace da::testing
