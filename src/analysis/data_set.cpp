/*
 * Turns columns of cell texts into a data set and computes grouped, weighted descriptives from it.
 * make_data_set sorts each column's cells into numbers and texts, keeping each one's row. Those
 * sorted row lists let cell, group_rows and compute_data_set find a row's cell by binary search or
 * walk cells in row order. compute_data_set splits rows with group_rows, checks weights with
 * checked_row_weights, then fills a table with one row per measure and group. Each requested
 * variable adds one cell to every one of those rows, and a note follows with the cells and rows
 * that were left out.
 */
#include "analysis/data_set.h"

#include "values/number_forms.h"
#include "values/paste_pieces.h"
#include "values/progress.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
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
    // Known numbers are used only when there is one per cell, so the default empty span, or one of
    // any other length, makes every cell be read from its text.
    const bool use_known = known.size() == cells.size();
    for (std::size_t row = 0; row < cells.size(); ++row) {
        const auto at = static_cast<std::uint32_t>(row);
        std::optional<double> value;
        if (use_known && !std::isnan(known[row]))
            value = known[row];
        else
            value = number_of_cell(cells[row]);
        if (value) {
            // Only a number read from its text is kept as written; its place is numbers.size()
            // before the push, so it names this number's slot in `numbers`.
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
    // Any single value serves, since only the labels are kept.
    const std::array<double, 1> one{0.0};
    std::vector<QString> labels;
    for (const Result& result : compute_results(options, one).results)
        labels.push_back(result.label);
    return labels;
}

constexpr auto too_many_groups = "ستون گروه بیش از 100 مقدار متفاوت دارد.";

// A split by a column with value labels: its numbers in code order, named by their labels, then its texts.
Grouping group_rows_by_codes(const DataSet& data, const DataColumn& column)
{
    Grouping grouping;
    grouping.row_group.assign(data.rows, Grouping::no_group);
    // The map's slots are filled after the scan, so that groups follow ascending code order rather
    // than the order rows show them.
    std::map<double, std::uint32_t> codes; // code -> group, numbered once all are known
    QHash<QString, std::uint32_t> texts;   // text -> its order of appearance
    std::vector<QString> text_order;
    std::vector<double> row_code(data.rows, std::numeric_limits<double>::quiet_NaN());
    std::vector<QString> row_text(data.rows);
    for (std::size_t row = 0; row < data.rows; ++row) {
        const QString cell = column.cell(row);
        if (const auto value = number_of_cell(cell)) {
            if (column.missing.contains(*value)) {
                ++grouping.ungrouped;
                continue;
            }
            // emplace leaves an existing entry alone, so a code seen again adds no group.
            codes.emplace(*value == 0.0 ? 0.0 : *value, 0); // 0 and -0 are one code
            row_code[row] = *value == 0.0 ? 0.0 : *value;
            continue;
        }
        const QString text = trim_white_space(cell);
        if (text.isEmpty()) {
            ++grouping.ungrouped;
            continue;
        }
        if (!texts.contains(text)) {
            texts.insert(text, static_cast<std::uint32_t>(text_order.size()));
            text_order.push_back(text);
        }
        row_text[row] = text;
    }
    // Codes and texts are counted together once all rows are seen, so the limit holds for the
    // whole split.
    if (codes.size() + text_order.size() > max_groups) throw DataSetError(too_many_groups);
    // The map is walked in ascending order: codes seen as 5, 1, 2 become groups 0 for 1, 1 for 2
    // and 2 for 5, and texts follow from group 3.
    for (auto& [code, group] : codes) {
        group = static_cast<std::uint32_t>(grouping.names.size());
        const auto label = column.value_labels.find(code);
        grouping.names.push_back(label != column.value_labels.end() ? label->second : format_round_trip(code));
    }
    const auto first_text = static_cast<std::uint32_t>(grouping.names.size());
    grouping.names.insert(grouping.names.end(), text_order.begin(), text_order.end());
    for (std::size_t row = 0; row < data.rows; ++row) {
        // NaN can mark a row with no code because number_of_cell gives only finite values.
        if (!std::isnan(row_code[row]))
            grouping.row_group[row] = codes.at(row_code[row]);
        else if (!row_text[row].isEmpty())
            grouping.row_group[row] = first_text + texts.value(row_text[row]);
    }
    return grouping;
}

// The weight of each row (NaN where the weight column has no number). Throws DataSetError for the first row that
// enters a list of the request (a number of a requested variable, in a group when split) without a whole weight
// >= 0, and when the weights of those rows add up to more than a weighted list may hold.
std::vector<double> checked_row_weights(const DataSet& data, const DataSetRequest& request, const Grouping* grouping)
{
    // A weight that is one of the weight column's own missing codes stays NaN, like a row with no
    // number there.
    const DataColumn& weights = data.columns.at(*request.weight);
    std::vector<double> row_weight(data.rows, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < weights.numbers.size(); ++i) {
        const double w = weights.numbers[i];
        if (!weights.missing.contains(w)) row_weight[weights.number_rows[i]] = w;
    }
    // Only rows holding a number of some requested variable, and in a group when split, are
    // checked; other rows may hold any weight.
    std::vector<bool> used(data.rows, false);
    for (std::size_t variable : request.variables) {
        for (std::uint32_t row : data.columns.at(variable).number_rows)
            if (!grouping || grouping->row_group[row] != Grouping::no_group) used[row] = true;
    }
    std::uint64_t total = 0; // exact: a double's sum would round beyond 2^53
    for (std::size_t row = 0; row < data.rows; ++row) {
        if (!used[row]) continue;
        // Rows are checked in row order, so the error names the first bad row, counted from 1
        // under the header.
        if (first_invalid_weight(std::span<const double>(&row_weight[row], 1)))
            throw DataSetError(invalid_weight_text(row + 1).toStdString());
        // The weight is whole and >= 0 once it passes the check, so the cast drops nothing; the
        // limit is checked after each row.
        total += static_cast<std::uint64_t>(row_weight[row]);
        if (total > static_cast<std::uint64_t>(max_weight_total))
            throw DataSetError(weight_total_too_large_text().toStdString());
    }
    return row_weight;
}

} // namespace

// Both searches rely on text_rows and number_rows being ascending, as read_numbers fills them in
// row order; a row is in at most one of them.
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
    // The loop stops at the first row at or past `rows`, which is correct only because text_rows
    // is ascending.
    for (std::size_t i = 0; i < texts.size() && text_rows[i] < rows; ++i)
        cells[text_rows[i]] = texts[i];
    // One buffer is reused for every number's text; each text is copied into a QString before the
    // next call.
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
    // One non-empty header in any column makes the first row a header row for all columns.
    const bool header_row = std::any_of(columns.begin(), columns.end(),
                                        [](const SourceColumn& column) { return !column.header.isEmpty(); });
    DataSet data;
    data.columns.reserve(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Progress is reported as the share of columns done before this one.
        check_progress(progress, static_cast<double>(c) / static_cast<double>(columns.size()));
        SourceColumn& source = columns[c];
        DataColumn& column = data.columns.emplace_back();
        column.letter = source.letter;
        QString header = source.header;
        std::vector<QString> cells = std::move(source.cells);
        std::vector<double> known = std::move(source.cell_numbers);
        // Only a column whose cells begin at the first row gives up its first cell; columns with a
        // header already keep all their cells as data.
        if (header_row && source.cells_start_at_first_row && !cells.empty()) {
            // The first cell is the header; a number known without its text gives its round-trip text.
            header = cells.front();
            // A header cell that is blank as text but has a known number takes that number's
            // round-trip text.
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
        // A column shorter than the longest is read as blank in its missing rows.
        data.rows = std::max(data.rows, cells.size());
    }
    // Names that repeat are told apart by their letters.
    QHash<QString, int> uses;
    // All uses are counted before any renaming, so the first of two columns named Age in B and D
    // also becomes "Age (B)", and the other "Age (D)".
    for (const DataColumn& column : data.columns)
        ++uses[column.name];
    for (DataColumn& column : data.columns)
        if (uses.value(column.name) > 1) column.name = QStringLiteral("%1 (%2)").arg(column.name, column.letter);
    return data;
}

QString group_of_cell(const QString& cell)
{
    // Names a cell as group_rows does for a column without value labels: 2.50 and 2.5 give the
    // same group.
    if (const auto value = number_of_cell(cell)) return format_round_trip(*value);
    return trim_white_space(cell);
}

Grouping group_rows(const DataSet& data, std::size_t column)
{
    Grouping grouping;
    grouping.row_group.assign(data.rows, Grouping::no_group);
    const DataColumn& cells = data.columns.at(column);
    // A column with value labels is grouped by code instead, and the map below is not used.
    if (!cells.value_labels.empty()) return group_rows_by_codes(data, cells);
    QHash<QString, std::uint32_t> index;
    const auto add = [&](std::uint32_t row, const QString& group) {
        auto found = index.constFind(group);
        if (found == index.cend()) {
            // The check comes before the insert, so the 101st distinct name throws and at most
            // max_groups names are kept.
            if (grouping.names.size() == max_groups) throw DataSetError(too_many_groups);
            found = index.insert(group, static_cast<std::uint32_t>(grouping.names.size()));
            grouping.names.push_back(group);
        }
        grouping.row_group[row] = *found;
    };
    // The groups are numbered in the order of their first rows: the numbers and the texts are walked together. A
    // number that is one of the column's missing codes has no group.
    std::size_t t = 0;
    std::size_t n = 0;
    std::size_t grouped = 0;
    // text_rows and number_rows are each ascending and share no row, so taking the smaller row
    // each step walks the column in row order. Texts at rows 1 and 4 with numbers at 0 and 2 are
    // visited as 0, 1, 2, 4.
    while (t < cells.texts.size() || n < cells.numbers.size()) {
        const bool text_first =
            n == cells.numbers.size() || (t < cells.texts.size() && cells.text_rows[t] < cells.number_rows[n]);
        if (text_first) {
            add(cells.text_rows[t], trim_white_space(cells.texts[t]));
            ++t;
        } else {
            const bool missing = cells.missing.contains(cells.numbers[n]);
            if (!missing) add(cells.number_rows[n], format_round_trip(cells.numbers[n]));
            ++n;
            if (missing) continue;
        }
        ++grouped;
    }
    // Blank cells, missing codes and rows past the column's end are never visited or counted, so
    // all of them count as ungrouped.
    grouping.ungrouped = data.rows - grouped;
    return grouping;
}

DataSetResults compute_data_set(const DataSet& data, const DataSetRequest& request, Progress* progress)
{
    // With no variables the table would have nothing but labels, so an error is thrown instead.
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
    // Rows are measure-major: with 3 measures and 2 groups there are 6 rows, and measure 1 of
    // group 0 is row 1 * 2 + 0 = 2.
    table.rows.assign(labels.size() * group_count, {});
    for (std::size_t m = 0; m < labels.size(); ++m) {
        for (std::size_t g = 0; g < group_count; ++g) {
            std::vector<TableCell>& row = table.rows[m * group_count + g];
            row.reserve(first_value + request.variables.size());
            row.push_back(text_cell(labels[m]));
            if (grouping) row.push_back(text_cell(grouping->names[g]));
        }
    }

    // Each row's weight, NaN where the weight column has no number; checked for the rows that enter a list.
    std::vector<double> row_weight;
    // The weights are checked before any list is computed, so a bad weight leaves no partial
    // table.
    if (request.weight) row_weight = checked_row_weights(data, request, grouping ? &*grouping : nullptr);
    const bool weighted = request.weight.has_value();

    // The number of lists is one per variable and group; it is the denominator of the progress
    // reported per list.
    const double lists = static_cast<double>(request.variables.size() * group_count);
    std::vector<std::vector<double>> split(group_count);
    std::vector<std::vector<double>> split_weights(weighted ? group_count : 0);
    std::vector<std::size_t> missing_counts(request.variables.size(), 0);
    for (std::size_t v = 0; v < request.variables.size(); ++v) {
        const DataColumn& column = data.columns.at(request.variables[v]);
        // The plain case takes the column's numbers as they are; otherwise each list is gathered row by row.
        const bool gathered = grouping || weighted || !column.missing.empty();
        if (gathered) {
            // The lists are reused from variable to variable, so they must be emptied first.
            for (auto& values : split)
                values.clear();
            for (auto& weights : split_weights)
                weights.clear();
            for (std::size_t i = 0; i < column.numbers.size(); ++i) {
                const std::uint32_t row = column.number_rows[i];
                const std::uint32_t group = grouping ? grouping->row_group[row] : 0;
                if (group == Grouping::no_group) continue;
                const double weight = weighted ? row_weight[row] : 1.0;
                // A row of weight 0 is skipped before the missing-code check, so it adds nothing
                // to the missing count either.
                if (weight == 0.0) continue;
                if (column.missing.contains(column.numbers[i])) {
                    // Missing values are counted by weight: a missing code on a row of weight 3
                    // counts as 3, and as 1 without weights.
                    missing_counts[v] += static_cast<std::size_t>(weight);
                    continue;
                }
                split[group].push_back(column.numbers[i]);
                if (weighted) split_weights[group].push_back(weight);
            }
        }
        for (std::size_t g = 0; g < group_count; ++g) {
            check_progress(progress, static_cast<double>(v * group_count + g) / lists);
            // In the plain case group_count is 1, so g is always 0 and the column's own numbers
            // are the list.
            const std::vector<double>& values = gathered ? split[g] : column.numbers;
            for (std::size_t m = 0; m < labels.size(); ++m) {
                // An empty list still adds one cell to each of its measure rows, so that every row
                // keeps a cell under each variable's heading.
                if (values.empty()) table.rows[m * group_count + g].push_back(text_cell(no_data_entered_text()));
            }
            if (values.empty()) continue;
            const Computation computation = weighted ? compute_results(request.options, values, split_weights[g])
                                                     : compute_results(request.options, values);
            for (std::size_t m = 0; m < labels.size(); ++m)
                table.rows[m * group_count + g].push_back(result_cell(computation.results.at(m).value));
        }
    }

    QStringList notes;
    QStringList left_out;
    for (std::size_t variable : request.variables) {
        const DataColumn& column = data.columns.at(variable);
        // left_out counts texts only, so blank cells are never reported.
        if (column.left_out > 0)
            left_out << QStringLiteral("{name}: {m} خانهٔ غیرعددی")
                            .replace(QStringLiteral("{name}"), column.name)
                            .replace(QStringLiteral("{m}"), QString::number(column.left_out));
    }
    if (!left_out.isEmpty()) notes << left_out.join(QStringLiteral("، "));
    QStringList missing;
    for (std::size_t v = 0; v < request.variables.size(); ++v) {
        if (missing_counts[v] > 0)
            missing << QStringLiteral("{name}: {k} مقدار گمشده")
                           .replace(QStringLiteral("{name}"), data.columns.at(request.variables[v]).name)
                           .replace(QStringLiteral("{k}"), QString::number(missing_counts[v]));
    }
    if (!missing.isEmpty()) notes << missing.join(QStringLiteral("، "));
    if (grouping) {
        if (grouping->ungrouped > 0)
            notes << QStringLiteral("{k} سطر بدون گروه کنار گذاشته شد.")
                         .replace(QStringLiteral("{k}"), QString::number(grouping->ungrouped));
        // The groups are handed back in table order, so a caller can match names to rows by index.
        out.groups = grouping->names;
    }
    // Notes are joined one to a line; with nothing to report, the note is empty.
    out.note = notes.join(u'\n');
    return out;
}

std::vector<QString> variable_texts(const DataSet& data, std::size_t column, const Grouping* grouping,
                                    std::optional<std::uint32_t> group)
{
    const DataColumn& cells = data.columns.at(column);
    std::vector<QString> texts;
    texts.reserve(cells.number_rows.size());
    // written_numbers is in ascending order of place, so one iterator moves in step with `i`
    // through the numbers.
    auto written = cells.written_numbers.begin();
    for (std::size_t i = 0; i < cells.numbers.size(); ++i) {
        const bool as_written = written != cells.written_numbers.end() && written->first == i;
        if (!grouping || !group || grouping->row_group.at(cells.number_rows[i]) == *group)
            texts.push_back(as_written ? convert_arabic_separators(trim_white_space(written->second))
                                       : format_round_trip(cells.numbers[i]));
        // The iterator moves on even for a number outside the group, or it would fall behind `i`
        // and no later entry would match.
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
    // The placeholders become %1 to %3 first, and the single arg call fills them in one pass, so a
    // file name holding "%2" or "{sheet}" is not replaced again.
    return QStringLiteral("منبع: {file}، برگه: {sheet}، {n} سطر")
        .replace(QStringLiteral("{file}"), QStringLiteral("%1"))
        .replace(QStringLiteral("{sheet}"), QStringLiteral("%2"))
        .replace(QStringLiteral("{n}"), QStringLiteral("%3"))
        .arg(isolated(file), isolated(sheet), QString::number(rows));
}

} // namespace da
