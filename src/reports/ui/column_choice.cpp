/*
 * Builds the column choice window's widgets and keeps the column list and the preview in step with
 * the chosen sheet and column. Two lambdas carry the behaviour. One refills the column list for a
 * sheet, and the other lists the first rows of the chosen column. Both are run by hand for the
 * starting choice before they are connected, so the setup itself fires no handlers.
 */
#include "reports/ui/column_choice.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace da {

QString column_choice_label(const ImportedColumn& column)
{
    if (column.header.isEmpty()) return column.letter;
    return QStringLiteral("%1: %2").arg(column.letter, column.header);
}

ColumnChoiceParts build_column_choice_contents(QWidget* window, const std::vector<ImportedSheet>& sheets)
{
    ColumnChoiceParts parts;
    auto* stack = new QVBoxLayout(window);
    auto* form = new QFormLayout;
    parts.sheet = new QComboBox(window);
    parts.sheet->setObjectName(QStringLiteral("sheet_choice"));
    parts.column = new QComboBox(window);
    parts.column->setObjectName(QStringLiteral("column_choice"));
    form->addRow(QStringLiteral("برگه:"), parts.sheet);
    form->addRow(QStringLiteral("ستون:"), parts.column);
    stack->addLayout(form);
    parts.preview = new QListWidget(window);
    parts.preview->setObjectName(QStringLiteral("column_preview"));
    parts.preview->setSelectionMode(QAbstractItemView::NoSelection);
    stack->addWidget(parts.preview, 1);
    auto* buttons = new QHBoxLayout;
    parts.import = new QPushButton(QStringLiteral("وارد کردن"), window);
    parts.import->setObjectName(QStringLiteral("import_chosen_column"));
    parts.cancel = new QPushButton(QStringLiteral("انصراف"), window);
    parts.cancel->setObjectName(QStringLiteral("close_column_choice_window"));
    parts.several = new QPushButton(QStringLiteral("چند متغیر…"), window);
    parts.several->setObjectName(QStringLiteral("open_pending_file_as_data_set"));
    buttons->addWidget(parts.import);
    buttons->addWidget(parts.cancel);
    buttons->addWidget(parts.several);
    buttons->addStretch(1);
    stack->addLayout(buttons);

    // The lambdas keep their own copy of the widget pointers, since `parts` is returned by value;
    // `sheets` is held by reference.
    const ColumnChoiceParts p = parts;
    const auto show_preview = [p, &sheets] {
        p.preview->clear();
        const int s = p.sheet->currentIndex();
        const int c = p.column->currentIndex();
        // A sheet without columns leaves the column list at index -1, and the preview stays empty.
        if (s < 0 || c < 0) return;
        for (const QString& text : sheets[static_cast<size_t>(s)].columns[static_cast<size_t>(c)].first_rows)
            p.preview->addItem(text);
    };
    const auto fill_columns = [p, &sheets, show_preview](int s) {
        // Signals are blocked during the refill, so the preview is built once, after all new
        // columns are in, not for each index change along the way.
        const QSignalBlocker blocker(p.column);
        p.column->clear();
        if (s < 0) return;
        for (const ImportedColumn& column : sheets[static_cast<size_t>(s)].columns)
            p.column->addItem(column_choice_label(column));
        show_preview();
    };
    for (const ImportedSheet& sheet : sheets)
        parts.sheet->addItem(sheet.name);

    // The first column that holds numbers, on the first sheet that has one.
    int start_sheet = 0;
    int start_column = 0;
    bool found_numbers = false;
    for (size_t s = 0; s < sheets.size() && !found_numbers; ++s) {
        const auto& columns = sheets[s].columns;
        // A column counts as holding numbers when its `items` are not empty; when none does, the
        // choice starts at the first column of the first sheet.
        const auto found = std::find_if(columns.begin(), columns.end(), [](const auto& c) { return !c.items.empty(); });
        if (found != columns.end()) {
            found_numbers = true;
            start_sheet = static_cast<int>(s);
            start_column = static_cast<int>(found - columns.begin());
        }
    }
    // The indexes are set before any connection exists, so the columns are filled and the preview
    // shown explicitly here.
    parts.sheet->setCurrentIndex(start_sheet);
    fill_columns(start_sheet);
    parts.column->setCurrentIndex(start_column);
    show_preview();
    // The window is the context of both connections, so they end when it is destroyed.
    QObject::connect(parts.sheet, &QComboBox::currentIndexChanged, window, fill_columns);
    QObject::connect(parts.column, &QComboBox::currentIndexChanged, window, show_preview);
    return parts;
}

} // namespace da
