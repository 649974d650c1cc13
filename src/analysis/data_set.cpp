#include "analysis/data_set.h"

#include "values/number_forms.h"
#include "values/paste_pieces.h"
#include "values/progress.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace da {

namespace {

// The number a cell reads as, by the grid's number forms after the Arabic separators' conversion. Cells come from
// files and copied tables, which hold measurements: a text that reads as NaN or an infinity is no number there.
std::optional<double> number_of_cell(const QString& cell)
{
    if (cell.isEmpty()) return std::nullopt;
    std::optional<double> value = parse_value(cell);
    // The Arabic separators are not ASCII: only a text with other characters may read once converted.
    if (!value && std::any_of(cell.begin(), cell.end(), [](QChar c) { return c.unicode() >= 0x80; }))
        value = parse_value(convert_arabic_separators(cell));
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

// `known`, when it holds a number for every cell, gives the number cells' values (NaN: the cell's text is read).
void read_numbers(DataColumn& column, std::span<const double> known = {})
{
    column.numbers.clear();
    column.number_rows.clear();
    column.left_out = 0;
    const bool use_known = known.size() == column.cells.size();
    for (std::size_t row = 0; row < column.cells.size(); ++row) {
        if (use_known && !std::isnan(known[row])) {
            column.numbers.push_back(known[row]);
            column.number_rows.push_back(static_cast<std::uint32_t>(row));
            continue;
        }
        const QString& cell = column.cells[row];
        if (const auto value = number_of_cell(cell)) {
            column.numbers.push_back(*value);
            column.number_rows.push_back(static_cast<std::uint32_t>(row));
        } else if (!trim_white_space(cell).isEmpty()) {
            ++column.left_out;
        }
    }
}

// The labels of the measures the options give, in order; they do not depend on the values.
std::vector<QString> measure_labels(const AnalysisOptions& options)
{
    const std::array<double, 1> one{0.0};
    std::vector<QString> labels;
    for (const Result& result : compute_results(options, one).results)
        labels.push_back(result.label);
    return labels;
}

} // namespace

std::vector<std::size_t> DataSet::variables() const
{
    std::vector<std::size_t> found;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (!columns[c].numbers.empty()) found.push_back(c);
    return found;
}

DataSet make_data_set(std::vector<SourceColumn> columns, Progress* progress)
{
    const bool header_row = std::any_of(columns.begin(), columns.end(),
                                        [](const SourceColumn& column) { return !column.header.isEmpty(); });
    DataSet data;
    data.columns.reserve(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        check_progress(progress, static_cast<double>(c) / static_cast<double>(columns.size()));
        SourceColumn& source = columns[c];
        DataColumn& column = data.columns.emplace_back();
        column.letter = source.letter;
        QString header = source.header;
        column.cells = std::move(source.cells);
        if (header_row && source.cells_start_at_first_row && !column.cells.empty()) {
            header = column.cells.front();
            column.cells.erase(column.cells.begin());
            if (!source.cell_numbers.empty()) source.cell_numbers.erase(source.cell_numbers.begin());
        }
        header = trim_white_space(header);
        column.name = header.isEmpty()
                          ? QStringLiteral("ستون {letter}").replace(QStringLiteral("{letter}"), column.letter)
                          : header;
        read_numbers(column, source.cell_numbers);
        data.rows = std::max(data.rows, column.cells.size());
    }
    // Names that repeat are told apart by their letters.
    QHash<QString, int> uses;
    for (const DataColumn& column : data.columns)
        ++uses[column.name];
    for (DataColumn& column : data.columns)
        if (uses.value(column.name) > 1) column.name = QStringLiteral("%1 (%2)").arg(column.name, column.letter);
    return data;
}

QString group_of_cell(const QString& cell)
{
    if (const auto value = number_of_cell(cell)) return format_round_trip(*value);
    return trim_white_space(cell);
}

Grouping group_rows(const DataSet& data, std::size_t column)
{
    Grouping grouping;
    grouping.row_group.assign(data.rows, Grouping::no_group);
    QHash<QString, std::uint32_t> index;
    const DataColumn& cells = data.columns.at(column);
    for (std::size_t row = 0; row < data.rows; ++row) {
        const QString group = group_of_cell(cells.cell(row));
        if (group.isEmpty()) {
            ++grouping.ungrouped;
            continue;
        }
        auto found = index.constFind(group);
        if (found == index.cend()) {
            if (grouping.names.size() == max_groups) throw DataSetError("ستون گروه بیش از 100 مقدار متفاوت دارد.");
            found = index.insert(group, static_cast<std::uint32_t>(grouping.names.size()));
            grouping.names.push_back(group);
        }
        grouping.row_group[row] = *found;
    }
    return grouping;
}

DataSetResults compute_data_set(const DataSet& data, const DataSetRequest& request, Progress* progress)
{
    if (request.variables.empty()) throw DataSetError("هیچ متغیری انتخاب نشده است.");
    std::optional<Grouping> grouping;
    if (request.group) grouping = group_rows(data, *request.group);
    const std::size_t group_count = grouping ? grouping->names.size() : 1;
    const std::vector<QString> labels = measure_labels(request.options);

    DataSetResults out;
    ResultsTable& table = out.table;
    table.heading.push_back(QStringLiteral("شاخص"));
    if (grouping) table.heading.push_back(QStringLiteral("گروه"));
    for (std::size_t variable : request.variables)
        table.heading.push_back(data.columns.at(variable).name);
    const std::size_t first_value = grouping ? 2 : 1;
    table.rows.assign(labels.size() * group_count, {});
    for (std::size_t m = 0; m < labels.size(); ++m) {
        for (std::size_t g = 0; g < group_count; ++g) {
            std::vector<TableCell>& row = table.rows[m * group_count + g];
            row.reserve(first_value + request.variables.size());
            row.push_back(text_cell(labels[m]));
            if (grouping) row.push_back(text_cell(grouping->names[g]));
        }
    }

    const double lists = static_cast<double>(request.variables.size() * group_count);
    std::vector<std::vector<double>> split(group_count);
    for (std::size_t v = 0; v < request.variables.size(); ++v) {
        const DataColumn& column = data.columns.at(request.variables[v]);
        if (grouping) {
            for (auto& values : split)
                values.clear();
            for (std::size_t i = 0; i < column.numbers.size(); ++i) {
                const std::uint32_t group = grouping->row_group[column.number_rows[i]];
                if (group != Grouping::no_group) split[group].push_back(column.numbers[i]);
            }
        }
        for (std::size_t g = 0; g < group_count; ++g) {
            check_progress(progress, static_cast<double>(v * group_count + g) / lists);
            const std::vector<double>& values = grouping ? split[g] : column.numbers;
            for (std::size_t m = 0; m < labels.size(); ++m) {
                if (values.empty()) table.rows[m * group_count + g].push_back(text_cell(no_data_entered_text()));
            }
            if (values.empty()) continue;
            const Computation computation = compute_results(request.options, values);
            for (std::size_t m = 0; m < labels.size(); ++m)
                table.rows[m * group_count + g].push_back(result_cell(computation.results.at(m).value));
        }
    }

    QStringList notes;
    QStringList left_out;
    for (std::size_t variable : request.variables) {
        const DataColumn& column = data.columns.at(variable);
        if (column.left_out > 0)
            left_out << QStringLiteral("{name}: {m} خانهٔ غیرعددی")
                            .replace(QStringLiteral("{name}"), column.name)
                            .replace(QStringLiteral("{m}"), QString::number(column.left_out));
    }
    if (!left_out.isEmpty()) notes << left_out.join(QStringLiteral("، "));
    if (grouping) {
        if (grouping->ungrouped > 0)
            notes << QStringLiteral("{k} سطر بدون گروه کنار گذاشته شد.")
                         .replace(QStringLiteral("{k}"), QString::number(grouping->ungrouped));
        out.groups = grouping->names;
    }
    out.note = notes.join(u'\n');
    return out;
}

std::vector<QString> variable_texts(const DataSet& data, std::size_t column, const Grouping* grouping,
                                    std::optional<std::uint32_t> group)
{
    const DataColumn& cells = data.columns.at(column);
    std::vector<QString> texts;
    texts.reserve(cells.number_rows.size());
    for (std::uint32_t row : cells.number_rows) {
        if (grouping && group && grouping->row_group.at(row) != *group) continue;
        texts.push_back(convert_arabic_separators(trim_white_space(cells.cells[row])));
    }
    return texts;
}

QString data_source_text(const QString& file, const QString& sheet, std::size_t rows)
{
    // The file's and the sheet's names are isolated, so that they read as typed whatever their script.
    const auto isolated = [](const QString& name) { return QChar(0x2068) + name + QChar(0x2069); };
    if (file.isEmpty())
        return QStringLiteral("منبع: جدول چسبانده‌شده، {n} سطر")
            .replace(QStringLiteral("{n}"), QStringLiteral("%1"))
            .arg(rows);
    return QStringLiteral("منبع: {file}، برگه: {sheet}، {n} سطر")
        .replace(QStringLiteral("{file}"), QStringLiteral("%1"))
        .replace(QStringLiteral("{sheet}"), QStringLiteral("%2"))
        .replace(QStringLiteral("{n}"), QStringLiteral("%3"))
        .arg(isolated(file), isolated(sheet), QString::number(rows));
}

} // namespace da
