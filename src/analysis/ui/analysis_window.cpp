/*
 * Builds the contents of the selection window: a centred heading, a scrolling column with one
 * check box per analysis option and a sub-heading before the further statistics, and a confirm and
 * a cancel button, each centred in half of the bottom row. Each check box writes straight into its
 * option's bool, so `options` must outlive the boxes and must not be resized. The returned parts
 * hold the boxes in option order and both buttons, for the caller to connect.
 */
#include "analysis/ui/analysis_window.h"

#include "values/ui/widget_helpers.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace da {

AnalysisWindowParts build_analysis_selection_contents(QWidget* window, AnalysisOptions& options)
{
    AnalysisWindowParts parts;
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* frame = new QFrame(window);
    outer->addWidget(frame);

    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* heading =
        new QLabel(QStringLiteral("تحلیل‌های آماری مورد نظر را انتخاب کنید:"), frame);
    heading->setFont(heading_font(QStringLiteral("Arial"), 14, true));
    heading->setAlignment(Qt::AlignCenter);
    heading->setContentsMargins(0, 10, 0, 10);
    column->addWidget(heading);

    auto* list_area = new QScrollArea(frame);
    list_area->setWidgetResizable(true);
    list_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_area->setMinimumSize(100, 100);
    list_area->resize(300, 350);
    auto* list = new QWidget(list_area);
    auto* boxes = new QVBoxLayout(list);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(0);
    // The sub-heading goes just before the box at further_options_start, splitting the main
    // measures from the further statistics.
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto& option = options[i];
        if (i == further_options_start) {
            auto* further = new QLabel(QStringLiteral("آماره‌های بیشتر"), list);
            further->setObjectName(QStringLiteral("further_statistics_heading"));
            further->setFont(heading_font(QStringLiteral("Arial"), 12, true));
            further->setContentsMargins(10, 10, 10, 5);
            boxes->addWidget(further);
        }
        auto* box = new QCheckBox(option.first, list);
        // The object name is the option name, so a box can be found by the option it controls.
        box->setObjectName(option.first);
        box->setChecked(option.second);
        // A pointer into the vector element. It stays valid only while the vector is never
        // reallocated.
        bool* selected = &option.second;
        // The box is the connection's context, so the connection ends when the box is destroyed.
        QObject::connect(box, &QCheckBox::toggled, box, [selected](bool checked) { *selected = checked; });
        auto* row = new QHBoxLayout;
        row->setContentsMargins(10, 5, 10, 5);
        row->addWidget(box);
        row->addStretch(1);
        boxes->addLayout(row);
        parts.boxes << box;
    }
    boxes->addStretch(1);
    // Set after the list is filled. With widgetResizable set, the list stretches to the area's
    // width.
    list_area->setWidget(list);
    auto* list_box = new QVBoxLayout;
    list_box->setContentsMargins(10, 10, 10, 10);
    list_box->addWidget(list_area);
    column->addLayout(list_box, 1);

    auto* button_row = new QFrame(frame);
    auto* halves = new QHBoxLayout(button_row);
    halves->setContentsMargins(0, 15, 0, 15);
    halves->setSpacing(0);
    parts.confirm = new QPushButton(QStringLiteral("تأیید و محاسبه"), button_row);
    set_button_colors(parts.confirm, QStringLiteral("green"), QStringLiteral("dark green"));
    parts.confirm->setObjectName(QStringLiteral("confirm_and_calculate"));
    parts.cancel = new QPushButton(QStringLiteral("انصراف"), button_row);
    parts.cancel->setObjectName(QStringLiteral("close_analysis_window"));
    set_button_colors(parts.cancel, QStringLiteral("gray"), QStringLiteral("dark gray"));
    // Each button sits between two stretches in its own half, and both halves have stretch factor
    // 1, so each button is centred in half of the row.
    for (QPushButton* button : {parts.confirm, parts.cancel}) {
        auto* half = new QHBoxLayout;
        half->setContentsMargins(10, 5, 10, 5);
        half->addStretch(1);
        half->addWidget(button);
        half->addStretch(1);
        halves->addLayout(half, 1);
    }
    column->addWidget(button_row);
    return parts;
}

} // namespace da
