#include "charts/ui/chart_windows.h"

#include "charts/ui/chart_descriptions.h"
#include "charts/ui/figures.h"
#include "values/ui/colors.h"
#include "values/ui/widget_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include <qcustomplot.h>

namespace da {

namespace {

// A scrollable area filling `window` with a margin of 20 on every side; its content is a column.
QScrollArea* add_scroll_column(QWidget* window, QVBoxLayout* window_layout, QVBoxLayout*& column)
{
    auto* area = new QScrollArea(window);
    area->setWidgetResizable(true);
    area->setMinimumSize(100, 100);
    auto* content = new QWidget(area);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    area->setWidget(content);
    auto* box = new QVBoxLayout;
    box->setContentsMargins(20, 20, 20, 20);
    box->addWidget(area);
    window_layout->addLayout(box, 1);
    return area;
}

// Adds `widget` to a column with the given margins, centred or against the left edge.
void add_with_margins(QVBoxLayout* column, QWidget* widget, int horizontal, int vertical, bool centred)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(horizontal, vertical, horizontal, vertical);
    if (centred) row->addStretch(1);
    row->addWidget(widget);
    row->addStretch(1);
    column->addLayout(row);
}

// Adds `widget` to a column with the given margins, taking the column's width.
void add_filling(QVBoxLayout* column, QWidget* widget, int horizontal, int vertical)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(horizontal, vertical, horizontal, vertical);
    row->addWidget(widget);
    column->addLayout(row);
}

// A colour text shown in a message: long texts are cut, so that a pasted paragraph does not fill the screen.
QString shown_text(const QString& text)
{
    constexpr qsizetype longest = 40;
    return text.size() > longest ? text.left(longest) + QChar(0x2026) : text;
}

// Marks a combo box whose text is no colour with a red frame and a tooltip that says what is wrong.
void mark_colour_text(QComboBox* combo, const QString& text)
{
    const QString problem = colour_text_problem(text);
    combo->setProperty("refused_colour", !problem.isEmpty());
    combo->setToolTip(problem);
    combo->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("QComboBox { border: 2px solid #D01010; }"));
}

// The setting's name as its label shows it, without the colon.
QString setting_name(const QComboBox* combo)
{
    QString name = combo->property("setting_name").toString();
    if (name.endsWith(u':')) name.chop(1);
    return name;
}

} // namespace

QString colour_text_problem(const QString& text)
{
    if (is_color(text)) return {};
    if (text.trimmed().isEmpty())
        return QStringLiteral("رنگی نوشته نشده است؛ نام یک رنگ (مانند navy) یا #rrggbb بنویسید.");
    return QStringLiteral("«%1» یک رنگ نیست؛ نام یک رنگ (مانند navy) یا #rrggbb بنویسید.").arg(shown_text(text));
}

QString refused_colour_warning(const QWidget* window)
{
    for (const QComboBox* combo : window->findChildren<QComboBox*>()) {
        const QString text = combo->currentText();
        if (is_color(text)) continue;
        if (text.trimmed().isEmpty()) return QStringLiteral("برای «%1» رنگی نوشته نشده است.").arg(setting_name(combo));
        return QStringLiteral("متن «%1» برای «%2» یک رنگ نیست.").arg(shown_text(text), setting_name(combo));
    }
    return {};
}

ChartSelectionParts build_chart_selection_contents(QWidget* window, const QString& heading,
                                                   const ChartCatalogue& catalogue, ChartSelections& selections,
                                                   const QString& button_text)
{
    ChartSelectionParts parts;
    auto* window_layout = new QVBoxLayout(window);
    window_layout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    QWidget* content = add_scroll_column(window, window_layout, column)->widget();

    add_with_margins(column, new QLabel(heading, content), 10, 10, true);

    size_t total = 0;
    for (const auto& category : catalogue)
        total += category.charts.size();
    selections.clear();
    selections.reserve(total); // check boxes keep pointers into it
    for (const auto& category : catalogue) {
        auto* label = new QLabel(category.name, content);
        label->setFont(heading_font(QStringLiteral("Arial"), 12, true));
        add_with_margins(column, label, 10, 5, true);
        for (const auto& chart : category.charts) {
            selections.push_back({&chart, false});
            bool* ticked = &selections.back().var;
            auto* box = new QCheckBox(chart.name, content);
            box->setObjectName(chart.name);
            QObject::connect(box, &QCheckBox::toggled, box, [ticked](bool checked) { *ticked = checked; });
            add_with_margins(column, box, 20, 2, false);
            parts.boxes << box;
        }
    }
    parts.button = new QPushButton(button_text, content);
    add_with_margins(column, parts.button, 0, 10, true);
    column->addStretch(1);
    return parts;
}

std::vector<const ChartSelection*> ticked_charts(const ChartSelections& selections)
{
    std::vector<const ChartSelection*> ticked;
    for (const auto& selection : selections) {
        if (selection.var) ticked.push_back(&selection);
    }
    return ticked;
}

ChartWindowParts build_chart_window_contents(QWidget* window)
{
    ChartWindowParts parts;
    auto* grid = new QGridLayout(window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);

    parts.save_button = new QPushButton(QStringLiteral("ذخیره نمودارها در Word"), window);
    parts.save_button->setObjectName(QStringLiteral("save_plots_to_word"));
    auto* button_box = new QVBoxLayout;
    button_box->setContentsMargins(10, 10, 10, 10);
    button_box->addWidget(parts.save_button);
    grid->addLayout(button_box, 0, 0);

    auto* frame = new QFrame(window);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    parts.chart_area = new QScrollArea(frame);
    parts.chart_area->setWidgetResizable(true);
    parts.chart_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The figures take the keyboard one by one; the area scrolls to each and is no stop of its own.
    parts.chart_area->setFocusPolicy(Qt::NoFocus);
    frame_layout->addWidget(parts.chart_area);
    auto* frame_box = new QVBoxLayout;
    frame_box->setContentsMargins(10, 10, 10, 10);
    frame_box->addWidget(frame);
    grid->addLayout(frame_box, 1, 0);

    parts.grid = add_chart_grid(parts.chart_area);
    parts.container = parts.grid->parentWidget();
    return parts;
}

QGridLayout* add_chart_grid(QScrollArea* area)
{
    auto* container = new QFrame(area);
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(0);
    area->setWidget(container);
    return grid;
}

GridShape chart_grid_shape(int chart_count)
{
    if (chart_count <= 2) return {1, chart_count};
    if (chart_count <= 4) return {2, 2};
    return {(chart_count + 1) / 2, 2};
}

QList<QWidget*> make_chart_cells(const ChartWindowParts& parts, int chart_count)
{
    const GridShape shape = chart_grid_shape(chart_count);
    for (int r = 0; r < shape.rows; ++r)
        parts.grid->setRowStretch(r, 1);
    for (int c = 0; c < shape.columns; ++c)
        parts.grid->setColumnStretch(c, 1);
    QList<QWidget*> cells;
    for (int i = 0; i < chart_count; ++i) {
        auto* cell = new QFrame(parts.container);
        auto* layout = new QVBoxLayout(cell);
        layout->setContentsMargins(5, 5, 5, 5);
        auto* box = new QVBoxLayout;
        box->setContentsMargins(10, 10, 10, 10);
        box->addWidget(cell);
        parts.grid->addLayout(box, i / shape.columns, i % shape.columns);
        cells << cell;
    }
    return cells;
}

void embed_figure(QWidget* cell, QCustomPlot* figure, bool draw_now)
{
    // The figure asks for its size at 100 pixels per inch; it shares the width with its neighbours but keeps
    // its height, so that many charts scroll rather than shrink.
    const QSize natural = figure->size();
    figure->setParent(cell);
    figure->setMinimumSize(std::min(natural.width(), 200), natural.height());
    figure->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    cell->layout()->addWidget(figure);
    // Before it is shown: showing it delivers the resize its size left pending, which would draw it at once.
    if (!draw_now) draw_when_laid_out(*figure);
    figure->show();
    if (draw_now) figure->replot();
}

std::vector<PlotCanvas> show_charts(const ChartWindowParts& parts, std::span<const ChartSelection* const> charts,
                                    std::span<const double> values, const PlotSettings& settings,
                                    const std::function<void(const QString&)>& console_line)
{
    std::vector<PlotCanvas> shown;
    install_figure_accessibility();
    const QList<QWidget*> cells = make_chart_cells(parts, static_cast<int>(charts.size()));
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const ChartEntry& entry = *charts[i]->entry;
        DrawnChart drawn = draw_chart(entry, values, 5, 4, settings);
        if (!drawn.figure) {
            console_line(chart_not_drawn_line(entry.name, drawn.failure));
            continue;
        }
        // The cell adopts the figure; it stays open in the registry while its window shows it.
        QCustomPlot* figure = drawn.figure.get();
        embed_figure(cells[static_cast<qsizetype>(i)], figure);
        drawn.figure.release();
        make_figure_accessible(*figure, entry.name, chart_description(entry, values));
        shown.push_back({figure, figure, entry.name});
    }
    return shown;
}

CustomizationParts build_customization_contents(QWidget* window, PlotSettings& settings,
                                                const QStringList& color_options, const ColourChooser& choose_colour)
{
    CustomizationParts parts;
    auto* window_layout = new QVBoxLayout(window);
    window_layout->setContentsMargins(0, 0, 0, 0);
    window_layout->setSpacing(0);
    QVBoxLayout* column = nullptr;
    QScrollArea* area = add_scroll_column(window, window_layout, column);
    QWidget* content = area->widget();

    add_with_margins(column,
                     new QLabel(QStringLiteral("شخصی‌سازی تنظیمات نمودارها:"), content), 10,
                     10, true);

    const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("رنگ پس‌زمینه:"), QStringLiteral("background_color")},
        {QStringLiteral("رنگ عنوان:"), QStringLiteral("title_color")},
        {QStringLiteral("رنگ برچسب‌ها:"), QStringLiteral("label_color")},
        {QStringLiteral("رنگ خطوط شبکه:"), QStringLiteral("grid_color")},
        {QStringLiteral("رنگ خطوط نمودار:"), QStringLiteral("line_color")},
        {QStringLiteral("رنگ مارکرها:"), QStringLiteral("marker_color")},
    };
    std::vector<std::function<void()>> takes; // each box's taking of its text
    // A row: the setting's label above its combo box and colour-dialog button.
    auto make_row = [&](QWidget* parent, const std::pair<QString, QString>& pair) {
        const QString& key = pair.second;
        // The label stands above its combo box, in the same widget: a label names the control it is the buddy of
        // to assistive technology only beside it.
        auto* row = new QWidget(parent);
        auto* stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(10);
        // The row takes the column's width; label and controls are centred in it, each as a line of its own.
        auto* label = new QLabel(pair.first, row);
        auto* label_line = new QHBoxLayout;
        label_line->addStretch(1);
        label_line->addWidget(label);
        label_line->addStretch(1);
        stack->addLayout(label_line);
        auto* line = new QHBoxLayout;
        stack->addLayout(line);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addStretch(1);
        auto* combo = new QComboBox(row);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(color_options);
        combo->setProperty("setting_name", pair.first);
        QString* value = &plot_setting(settings, key);
        combo->setCurrentIndex(-1);
        combo->setEditText(*value);
        mark_colour_text(combo, *value);
        // Only a whole colour reaches the setting, so a chart never meets a refused text, nor the colour of a
        // text half typed ("#123" on the way to "#12345", "blue" on the way to "bluee"): the box is marked as the
        // text changes, and its text is taken when it is chosen from the list, when the user leaves the box and on
        // confirm. The setting keeps the last colour taken, which is what it goes back to when the window closes.
        QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                         [combo](const QString& text) { mark_colour_text(combo, text); });
        const auto take = [combo, value] {
            if (is_color(combo->currentText())) *value = combo->currentText();
        };
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [take](int index) {
            if (index >= 0) take();
        });
        QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, take);
        takes.push_back(take);
        combo->setMinimumWidth(160);
        combo->setObjectName(key);
        auto* button = new QPushButton(QStringLiteral("انتخاب رنگ"), row);
        button->setObjectName(QStringLiteral("choose_") + key);
        // Six buttons of one text: each is told apart by the colour it chooses.
        button->setAccessibleName(QStringLiteral("انتخاب %1").arg(setting_name(combo)));
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, combo, [combo, choose_colour, take] {
            const QColor current = is_color(combo->currentText()) ? parse_color(combo->currentText()) : QColor();
            if (const std::optional<QColor> chosen = choose_colour ? choose_colour(current) : std::nullopt) {
                combo->setEditText(chosen->name(QColor::HexRgb));
                take();
            }
        });
        line->addWidget(combo);
        line->addWidget(button);
        line->addStretch(1);
        label->setBuddy(combo);
        parts.combos << combo;
        parts.colour_buttons << button;
        return row;
    };
    for (int i = 0; i < 5; ++i)
        add_filling(column, make_row(content, pairs[i]), 10, 5);
    column->addStretch(1);

    // The marker pair and the confirm button stay in place while the area scrolls.
    auto* below = new QVBoxLayout;
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(0);
    add_filling(below, make_row(window, pairs[5]), 10, 5);
    parts.confirm = new QPushButton(QStringLiteral("تأیید"), window);
    parts.confirm->setObjectName(QStringLiteral("apply_plot_customizations"));
    // Connected before the caller's command, so that the command sees every box's text taken.
    QObject::connect(parts.confirm, &QPushButton::clicked, window, [takes] {
        for (const auto& take : takes)
            take();
    });
    add_with_margins(below, parts.confirm, 0, 10, true);
    window_layout->addLayout(below, 0);
    return parts;
}

} // namespace da
