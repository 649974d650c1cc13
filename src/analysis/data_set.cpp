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

// Sorts the column's cells into numbers and texts, reading each text whose number is not known. `known`, when it
// holds a number for every cell, gives the number cells' values (NaN: the cell's text is read).
void read_numbers(DataColumn& column, std::vector<QString>& cells, std::span<const double> known = {})
{
    const bool use_known = known.size() == cells.size();
    for (std::size_t row = 0; row < cells.size(); ++row) {
        const auto at = static_cast<std::uint32_t>(row);
        std::optional<double> value;
        if (use_known && !std::isnan(known[row]))
            value = known[row];
        else
            value = number_of_cell(cells[row]);
        if (value) {
            if (!use_known || std::isnan(known[row])) {
                const QString& text = cells[row];
                if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; }))
                    column.written_numbers.emplace_back(column.numbers.size(), std::move(cells[row]));
            }
            column.numbers.push_back(*value);
            column.number_rows.push_back(at);
        } else if (!trim_white_space(cells[row]).isEmpty()) {
            column.texts.push_back(std::move(cells[row]));
            column.text_rows.push_back(at);
        }
    }
    column.left_out = column.texts.size();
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

QString DataColumn::cell(std::size_t row) const
{
    const auto at = static_cast<std::uint32_t>(row);
    if (const auto text = std::lower_bound(text_rows.begin(), text_rows.end(), at);
        text != text_rows.end() && *text == at)
        return texts[static_cast<std::size_t>(text - text_rows.begin())];
    if (const auto number = std::lower_bound(number_rows.begin(), number_rows.end(), at);
        number != number_rows.end() && *number == at)
        return format_round_trip(numbers[static_cast<std::size_t>(number - number_rows.begin())]);
    return {};
}

std::vector<QString> DataColumn::cell_texts(std::size_t rows) const
{
    std::vector<QString> cells(rows);
    for (std::size_t i = 0; i < texts.size() && text_rows[i] < rows; ++i)
        cells[text_rows[i]] = texts[i];
    RoundTripText text;
    for (std::size_t i = 0; i < numbers.size() && number_rows[i] < rows; ++i) {
        const std::string_view written = format_round_trip(numbers[i], text);
        cells[number_rows[i]] = QString::fromLatin1(written.data(), static_cast<qsizetype>(written.size()));
    }
    return cells;
}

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
        std::vector<QString> cells = std::move(source.cells);
        std::vector<double> known = std::move(source.cell_numbers);
        if (header_row && source.cells_start_at_first_row && !cells.empty()) {
            // The first cell is the header; a number known without its text gives its round-trip text.
            header = cells.front();
            if (!known.empty() && !std::isnan(known.front()) && trim_white_space(header).isEmpty())
                header = format_round_trip(known.front());
            cells.erase(cells.begin());
            if (!known.empty()) known.erase(known.begin());
        }
        header = trim_white_space(header);
        column.name = header.isEmpty()
                          ? QStringLiteral("ستون {letter}").replace(QStringLiteral("{letter}"), column.letter)
                          : header;
        read_numbers(column, cells, known);
        data.rows = std::max(data.rows, cells.size());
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
    const auto add = [&](std::uint32_t row, const QString& group) {
        auto found = index.constFind(group);
        if (found == index.cend()) {
            if (grouping.names.size() == max_groups) throw DataSetError("ستون گروه بیش از 100 مقدار متفاوت دارد.");
            found = index.insert(group, static_cast<std::uint32_t>(grouping.names.size()));
            grouping.names.push_back(group);
        }
        grouping.row_group[row] = *found;
    };
    // The groups are numbered in the order of their first rows: the numbers and the texts are walked together.
    const DataColumn& cells = data.columns.at(column);
    std::size_t t = 0;
    std::size_t n = 0;
    std::size_t grouped = 0;
    while (t < cells.texts.size() || n < cells.numbers.size()) {
        const bool text_first =
            n == cells.numbers.size() || (t < cells.texts.size() && cells.text_rows[t] < cells.number_rows[n]);
        if (text_first) {
            add(cells.text_rows[t], trim_white_space(cells.texts[t]));
            ++t;
        } else {
            add(cells.number_rows[n], format_round_trip(cells.numbers[n]));
            ++n;
        }
        ++grouped;
    }
    grouping.ungrouped = data.rows - grouped;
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
    auto written = cells.written_numbers.begin();
    for (std::size_t i = 0; i < cells.numbers.size(); ++i) {
        const bool as_written = written != cells.written_numbers.end() && written->first == i;
        if (!grouping || !group || grouping->row_group.at(cells.number_rows[i]) == *group)
            texts.push_back(as_written ? convert_arabic_separators(trim_white_space(written->second))
                                       : format_round_trip(cells.numbers[i]));
        if (as_written) ++written;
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
