/*
 * Builds the right-to-left contents of the several-variables window and moves data between those
 * widgets and the analysis code. build_data_set_contents creates every widget once and returns
 * pointers to them in DataSetWindowParts, which every other function here takes.
 * show_data_set_choices fills the variable list and both column combos from a DataSet and then
 * empties the results. ticked_variables, chosen_group and chosen_frequency_column read column
 * positions back from the items' data. show_data_set_table pushes a ResultsTable into the view's
 * ResultsTableModel, which it reaches by casting the view's model, so build_data_set_contents must
 * run first.
 */
#include "analysis/ui/data_set_window.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace da {

namespace {

// A results table for the view: its texts only, read where they are (a table of a thousand columns and a hundred
// groups needs no item per cell).
class ResultsTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the table by value and moves it in between beginResetModel and endResetModel, so views
    // drop every index and re-read both counts; show_data_set_table passes a const reference,
    // which is copied here.
    void set_table(ResultsTable table)
    {
        beginResetModel();
        table_ = std::move(table);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: only the invisible root has children, so a valid parent always reports
        // zero rows and no cell becomes a parent.
        return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The column count is the heading's length, so a row shorter than the heading leaves its
        // trailing cells to data(), which returns nothing for them.
        return parent.isValid() ? 0 : static_cast<int>(table_.heading.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        // The view asks only for rows below rowCount, so the row exists; the column is checked
        // against the row itself because a row may have fewer cells than the heading.
        const auto& row = table_.rows[static_cast<std::size_t>(index.row())];
        const auto column = static_cast<std::size_t>(index.column());
        if (column >= row.size()) return {};
        if (role == Qt::DisplayRole) return row[column].text;
        // Numbers line up on the side the table is read from; texts likewise.
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only display texts are given: horizontal sections take the heading's texts, and vertical
        // sections are numbered from 1 (section 0 shows 1), though build_data_set_contents hides
        // the vertical header.
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal) {
            if (section >= 0 && static_cast<std::size_t>(section) < table_.heading.size())
                return table_.heading[static_cast<std::size_t>(section)];
            return {};
        }
        return section + 1;
    }

private:
    ResultsTable table_;
};

// The button is owned by `parent` and gets an object name, so code that looks widgets up by name
// can reach it.
QPushButton* named_button(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// Every widget is parented to `window` or to a child of it, so Qt deletes them all with the
// window; the pointers in the returned parts are valid only while the window lives.
DataSetWindowParts build_data_set_contents(QWidget* window, AnalysisOptions& options)
{
    // A Persian reader reads a table from the right: the whole window is mirrored.
    window->setLayoutDirection(Qt::RightToLeft);
    DataSetWindowParts parts;
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(12, 12, 12, 12);

    auto* source_row = new QHBoxLayout;
    parts.open_file = named_button(QStringLiteral("باز کردن فایل…"), "open_data_set_file", window);
    parts.paste = named_button(QStringLiteral("چسباندن جدول"), "paste_data_set", window);
    parts.sheet_label = new QLabel(QStringLiteral("برگه:"), window);
    parts.sheet = new QComboBox(window);
    parts.sheet->setObjectName(QStringLiteral("data_set_sheet"));
    parts.sheet_label->setBuddy(parts.sheet);
    // The sheet label and combo both start hidden, so the source row shows only the two buttons
    // until the caller reveals the sheet choice.
    parts.sheet_label->hide();
    parts.sheet->hide();
    source_row->addWidget(parts.open_file);
    source_row->addWidget(parts.paste);
    source_row->addWidget(parts.sheet_label);
    source_row->addWidget(parts.sheet);
    source_row->addStretch(1);
    outer->addLayout(source_row);
    parts.source = new QLabel(window);
    parts.source->setObjectName(QStringLiteral("data_set_source"));
    outer->addWidget(parts.source);

    auto* splitter = new QSplitter(Qt::Horizontal, window);
    // Stretch 1 gives the splitter all spare height, leaving the source row and source label at
    // their natural height.
    outer->addWidget(splitter, 1);

    // The choices: variables, grouping, measures and the compute button.
    auto* choices = new QWidget(splitter);
    auto* choice_column = new QVBoxLayout(choices);
    choice_column->setContentsMargins(0, 0, 0, 0);
    // Above the list, a button that ticks every variable and one that clears every tick: a sheet may have hundreds.
    auto* variables_row = new QHBoxLayout;
    variables_row->addWidget(new QLabel(QStringLiteral("متغیرها:"), choices));
    variables_row->addStretch(1);
    parts.tick_all = named_button(QStringLiteral("همه"), "tick_all_variables", choices);
    parts.tick_none = named_button(QStringLiteral("هیچ‌کدام"), "tick_no_variables", choices);
    variables_row->addWidget(parts.tick_all);
    variables_row->addWidget(parts.tick_none);
    parts.tick_all->setEnabled(false); // until there are variables
    parts.tick_none->setEnabled(false);
    choice_column->addLayout(variables_row);
    parts.variables = new QListWidget(choices);
    parts.variables->setObjectName(QStringLiteral("data_set_variables"));
    choice_column->addWidget(parts.variables, 1);
    // `state = state` copies the structured binding into the lambda. Connecting with the list as
    // context drops the connection if the list is destroyed, and ticking only changes check
    // states, so ticked_variables sees the result on its next call.
    for (auto [button, state] : {std::pair{parts.tick_all, Qt::Checked}, std::pair{parts.tick_none, Qt::Unchecked}}) {
        QObject::connect(button, &QPushButton::clicked, parts.variables, [list = parts.variables, state = state] {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setCheckState(state);
        });
    }
    auto* group_label = new QLabel(QStringLiteral("گروه‌بندی بر اساس:"), choices);
    choice_column->addWidget(group_label);
    parts.group = new QComboBox(choices);
    parts.group->setObjectName(QStringLiteral("data_set_group"));
    group_label->setBuddy(parts.group);
    choice_column->addWidget(parts.group);
    auto* frequency_label = new QLabel(QStringLiteral("فراوانی"), choices);
    choice_column->addWidget(frequency_label);
    auto* frequency_row = new QHBoxLayout;
    parts.frequency_column = new QComboBox(choices);
    parts.frequency_column->setObjectName(QStringLiteral("data_set_frequency_column"));
    frequency_label->setBuddy(parts.frequency_column);
    parts.frequencies = named_button(QStringLiteral("جدول فراوانی"), "show_frequency_table", choices);
    parts.frequencies->setEnabled(false);
    // The combo takes the row's spare width (stretch 1), while the frequency button keeps its
    // natural size.
    frequency_row->addWidget(parts.frequency_column, 1);
    frequency_row->addWidget(parts.frequencies);
    choice_column->addLayout(frequency_row);
    auto* measure_area = new QScrollArea(choices);
    // With a resizable widget the measure list follows the area's width; many measures scroll
    // inside the area instead of pushing the compute button down.
    measure_area->setWidgetResizable(true);
    auto* measure_list = new QWidget(measure_area);
    auto* boxes = new QVBoxLayout(measure_list);
    // Each option's first member titles the box and becomes its object name, and its second sets
    // the initial tick. The handler writes through a pointer into that option, so the element must
    // stay where it is while the box lives; the box is the connection's context, so the handler
    // goes with it.
    for (auto& option : options) {
        auto* box = new QCheckBox(option.first, measure_list);
        box->setObjectName(option.first);
        box->setChecked(option.second);
        bool* selected = &option.second;
        QObject::connect(box, &QCheckBox::toggled, box, [selected](bool checked) { *selected = checked; });
        boxes->addWidget(box);
        parts.measures.push_back(box);
    }
    measure_area->setWidget(measure_list);
    // Stretch 2 against the variable list's 1 gives the measures two thirds of the choice column's
    // spare height.
    choice_column->addWidget(measure_area, 2);
    parts.compute = named_button(QStringLiteral("محاسبه"), "compute_data_set", choices);
    choice_column->addWidget(parts.compute);

    // The results: the table, its note and the buttons of its outputs.
    auto* results = new QWidget(splitter);
    auto* result_column = new QVBoxLayout(results);
    result_column->setContentsMargins(0, 0, 0, 0);
    parts.table = new QTableView(results);
    parts.table->setObjectName(QStringLiteral("data_set_table"));
    // The model is parented to the view and deleted with it; show_data_set_table depends on this
    // exact model type being the view's model.
    parts.table->setModel(new ResultsTableModel(parts.table));
    // Long cell texts are elided in the middle, keeping both ends visible, and with wrapping off
    // each row stays one line high.
    parts.table->setTextElideMode(Qt::ElideMiddle);
    parts.table->setWordWrap(false);
    parts.table->verticalHeader()->hide();
    parts.table->setSelectionMode(QAbstractItemView::SingleSelection);
    result_column->addWidget(parts.table, 1);
    parts.note = new QLabel(results);
    parts.note->setObjectName(QStringLiteral("data_set_note"));
    parts.note->setWordWrap(true);
    result_column->addWidget(parts.note);
    parts.output_buttons = new QHBoxLayout;
    parts.output_buttons->setObjectName(QStringLiteral("data_set_outputs"));
    parts.copy = named_button(QStringLiteral("کپی جدول"), "copy_data_set_table", results);
    parts.save = named_button(QStringLiteral("ذخیره نتایج…"), "save_data_set_results", results);
    parts.report = named_button(QStringLiteral("گزارش…"), "save_data_set_report", results);
    parts.send = named_button(QStringLiteral("ارسال به جدول مقادیر"), "send_data_set_values", results);
    parts.charts = named_button(QStringLiteral("نمودارها…"), "show_data_set_charts", results);
    // All five outputs start disabled. Later, show_data_set_table enables copy, save and report
    // once a table has rows, show_data_set_choices enables charts, and send is left for the
    // caller.
    for (QPushButton* button : {parts.copy, parts.save, parts.report, parts.send, parts.charts}) {
        button->setEnabled(false);
        parts.output_buttons->addWidget(button);
    }
    parts.output_buttons->addStretch(1);
    result_column->addLayout(parts.output_buttons);
    // The choice pane keeps its width when the window grows and the results take the rest; the
    // first sizes split the splitter about 260 to 640.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    return parts;
}

// Each call rebuilds the variable list and both combos from scratch, so nothing from a previous
// data set remains. Each variable item stores its column position in UserRole.
void show_data_set_choices(const DataSetWindowParts& parts, const DataSet& data)
{
    parts.variables->clear();
    const std::vector<std::size_t> variables = data.variables();
    for (std::size_t c : variables) {
        auto* item = new QListWidgetItem(data.columns[c].name, parts.variables);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // Only a data set with exactly one variable starts with it ticked; with two or more, every
        // item starts unticked.
        item->setCheckState(variables.size() == 1 ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<qulonglong>(c)));
    }
    parts.group->clear();
    // The no-grouping entry carries no data and sits at index 0, so column c lands at index c + 1
    // in the group combo but at index c in the frequency combo.
    parts.group->addItem(QStringLiteral("بدون گروه‌بندی"));
    parts.frequency_column->clear();
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
        parts.group->addItem(data.columns[c].name, QVariant::fromValue(static_cast<qulonglong>(c)));
        parts.frequency_column->addItem(data.columns[c].name, QVariant::fromValue(static_cast<qulonglong>(c)));
    }
    // The frequency and tick buttons follow whether there is anything to act on, and charts are
    // enabled for any shown data set.
    parts.frequencies->setEnabled(!data.columns.empty());
    parts.tick_all->setEnabled(!variables.empty());
    parts.tick_none->setEnabled(!variables.empty());
    parts.charts->setEnabled(true);
    // An empty table and note clear earlier results and disable copy, save and report.
    show_data_set_table(parts, {}, {});
}

// Walks the list in display order and collects the stored column of each checked item; with
// nothing ticked the result is empty.
std::vector<std::size_t> ticked_variables(const DataSetWindowParts& parts)
{
    std::vector<std::size_t> ticked;
    for (int i = 0; i < parts.variables->count(); ++i) {
        const QListWidgetItem* item = parts.variables->item(i);
        if (item->checkState() == Qt::Checked)
            ticked.push_back(static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong()));
    }
    return ticked;
}

std::optional<std::size_t> chosen_frequency_column(const DataSetWindowParts& parts)
{
    // Index -1 means the combo is empty, as before any data set is shown; otherwise the current
    // item's stored column is returned.
    if (parts.frequency_column->currentIndex() < 0) return std::nullopt;
    return static_cast<std::size_t>(parts.frequency_column->currentData().toULongLong());
}

std::optional<std::size_t> chosen_group(const DataSetWindowParts& parts)
{
    // Index 0 (no grouping) and -1 (an empty combo) both give no group; index 3, for example,
    // returns column 2.
    if (parts.group->currentIndex() <= 0) return std::nullopt;
    return static_cast<std::size_t>(parts.group->currentData().toULongLong());
}

void show_data_set_table(const DataSetWindowParts& parts, const ResultsTable& table, const QString& note)
{
    // The cast is unchecked because build_data_set_contents installs a ResultsTableModel on this
    // view.
    auto* model = static_cast<ResultsTableModel*>(parts.table->model());
    model->set_table(table);
    // Columns as wide as their texts, but a very long group or name is shown elided, not as a column a screen wide.
    parts.table->resizeColumnsToContents();
    QHeaderView* header = parts.table->horizontalHeader();
    for (int c = 0; c < model->columnCount(); ++c)
        if (header->sectionSize(c) > 320) header->resizeSection(c, 320);
    parts.note->setText(note);
    const bool shown = !table.rows.empty();
    for (QPushButton* button : {parts.copy, parts.save, parts.report})
        button->setEnabled(shown);
    // Send is disabled on every new table, including a non-empty one, so enabling it is left to
    // the caller afterwards.
    parts.send->setEnabled(false);
}

} // namespace da
