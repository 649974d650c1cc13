/*
 * Counts how often each value occurs in a column's cells and lays the counts out as a frequency
 * table. count_frequencies merges cells that trim to the same text, or read as the same number,
 * into one value. Numbers come first in ascending order, then texts in Persian collation order;
 * missing codes are moved to their own list, and labels are attached. frequency_table takes those
 * counts and writes one row per shown value, then rows for missing codes, the missing total and
 * the overall total, with percentages of all cells and of valid cells.
 */
#include "analysis/frequency_table.h"

#include "analysis/results.h"
#include "values/number_forms.h"
#include "values/paste_pieces.h"
#include "values/progress.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace da {

namespace {

// Progress is checked once every 65536 cells, not on every cell.
constexpr qsizetype progress_every = 1 << 16;

// The decimals of a number's round-trip text, for a cell that shows it alike ("2.5" has one).
int decimals_of(const QString& text)
{
    const qsizetype point = text.indexOf(u'.');
    // "2.5" gives 3 - 1 - 1 = 1 decimal, and text with no point gives 0.
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// A share in percent with one decimal: count * 100 / of, the exact quotient of two integers rounded once.
TableCell percent_cell(std::size_t count, std::size_t of)
{
    // With nothing to divide by, the cell is left blank.
    if (of == 0) return text_cell(QString());
    // 1 of 3 gives 33.333…, shown as "33.3".
    const double percent = double(count) * 100.0 / double(of);
    return number_cell(percent, 1, format_fixed(percent, 1));
}

TableCell count_cell(std::size_t count)
{
    return number_cell(double(count), 0, QString::number(count));
}

bool number_before(const FrequencyCount& a, const FrequencyCount& b)
{
    const double x = *a.number;
    const double y = *b.number;
    // A NaN sorts after every other number.
    if (std::isnan(x) != std::isnan(y)) return std::isnan(y);
    if (x != y && !std::isnan(x)) return x < y;
    // Equal numbers, or two NaNs, fall back to their texts, which keeps the order strict.
    return a.text < b.text;
}

} // namespace

FrequencyCounts count_frequencies(std::span<const QString> cells, Progress* progress)
{
    return count_frequencies(cells, FrequencyOptions{}, progress);
}

FrequencyCounts count_frequencies(std::span<const QString> cells, const FrequencyOptions& options, Progress* progress)
{
    const bool weighted = !options.weights.empty();
    if (weighted) {
        // Weights are checked before anything is counted, so a bad weight list fails before any
        // work is done.
        if (options.weights.size() != cells.size())
            throw std::invalid_argument("a weighted count needs one weight per cell");
        check_weights(options.weights);
    }
    // Cells repeat: count each raw text once, then read each distinct text once.
    QHash<QString, std::size_t> raw;
    std::size_t total = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // This loop reports progress up to 0.9; the final check reaches 1.0.
        if (progress && i % progress_every == 0) progress->check(0.9 * double(i) / double(cells.size()));
        // A weight that passed check_weights is cast to a count of repeats; 0 drops the cell.
        const auto weight = weighted ? static_cast<std::size_t>(options.weights[i]) : std::size_t{1};
        if (weight == 0) continue;
        raw[cells[i]] += weight;
        total += weight;
    }

    FrequencyCounts counts;
    counts.total = total;
    QHash<QString, std::size_t> index_of; // value text -> place in counts.values
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        const QString trimmed = trim_white_space(it.key());
        // Cells that trim to nothing add their count to missing and get no row.
        if (trimmed.isEmpty()) {
            counts.missing += it.value();
            continue;
        }
        FrequencyCount value;
        value.number = parse_value(convert_arabic_separators(trimmed));
        // A number's text is its round-trip form, so " 2.50" and "2.5" share the text "2.5" and
        // their counts add up below.
        value.text = value.number ? format_round_trip(*value.number) : trimmed;
        const auto place = index_of.constFind(value.text);
        if (place == index_of.cend()) {
            index_of.insert(value.text, counts.values.size());
            value.count = it.value();
            counts.values.push_back(std::move(value));
        } else {
            counts.values[*place].count += it.value();
        }
    }

    // Numbers are kept together ahead of texts, so the two runs can be sorted by different rules.
    const auto first_text = std::stable_partition(counts.values.begin(), counts.values.end(),
                                                  [](const FrequencyCount& v) { return v.number.has_value(); });
    std::sort(counts.values.begin(), first_text, number_before);

    // Texts by their collation keys, made once each.
    QCollator collator{QLocale(QLocale::Persian, QLocale::Iran)};
    // Each text's sort key is made once, not on every comparison.
    std::vector<QCollatorSortKey> keys;
    const auto text_count = std::size_t(counts.values.end() - first_text);
    keys.reserve(text_count);
    for (auto it = first_text; it != counts.values.end(); ++it)
        keys.push_back(collator.sortKey(it->text));
    std::vector<std::size_t> order(text_count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // The texts are moved out, so that counts.values can be refilled in sorted order.
    const std::vector<FrequencyCount> texts(std::make_move_iterator(first_text),
                                            std::make_move_iterator(counts.values.end()));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int by_collation = keys[a].compare(keys[b]);
        // Texts the collator ranks equal are ordered by their code units, so the order is still
        // strict.
        return by_collation != 0 ? by_collation < 0 : texts[a].text < texts[b].text;
    });
    counts.values.erase(first_text, counts.values.end());
    for (std::size_t i : order)
        counts.values.push_back(texts[i]);

    if (options.missing && !options.missing->empty()) {
        // The numbers are in code order: the codes keep it.
        const auto is_code = [&](const FrequencyCount& v) { return v.number && options.missing->contains(*v.number); };
        for (const FrequencyCount& value : counts.values) {
            if (!is_code(value)) continue;
            counts.missing_codes.push_back(value);
            counts.missing += value.count;
        }
        counts.values.erase(std::remove_if(counts.values.begin(), counts.values.end(), is_code), counts.values.end());
    }
    if (options.labels && !options.labels->empty()) {
        counts.labelled = true;
        for (auto* list : {&counts.values, &counts.missing_codes}) {
            for (FrequencyCount& value : *list) {
                if (!value.number) continue;
                // -0 is looked up as 0, so both find the label of code 0.
                const auto label = options.labels->find(*value.number == 0.0 ? 0.0 : *value.number);
                if (label != options.labels->end()) value.label = label->second;
            }
        }
    }
    if (progress) progress->check(1.0);
    return counts;
}

FrequencyTable frequency_table(FrequencyCounts counts)
{
    FrequencyTable result;
    ResultsTable& table = result.table;
    const bool labelled = counts.labelled;
    table.heading = {u"مقدار"_s, u"فراوانی"_s, u"درصد"_s, u"درصد معتبر"_s, u"درصد تجمعی"_s};
    if (labelled) table.heading.insert(table.heading.begin() + 1, u"برچسب"_s);
    // The first cells of a row: the value, and its label when the table has labels.
    const auto row_start = [&](TableCell first, const QString& label) {
        std::vector<TableCell> row{std::move(first)};
        if (labelled) row.push_back(text_cell(label));
        return row;
    };
    const auto value_cell = [](const FrequencyCount& value) {
        return value.number ? number_cell(*value.number, decimals_of(value.text), value.text) : text_cell(value.text);
    };
    const auto append = [](std::vector<TableCell> row, std::initializer_list<TableCell> rest) {
        row.insert(row.end(), rest.begin(), rest.end());
        return row;
    };
    // Valid is every counted cell that is neither blank nor a missing code.
    const std::size_t valid = counts.total - counts.missing;
    // At most max_frequency_rows values get rows; the rest are only counted in `hidden`.
    const std::size_t shown = std::min(counts.values.size(), max_frequency_rows);
    std::size_t running = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        const FrequencyCount& value = counts.values[i];
        // The running total covers shown values only. With 10 valid cells and counts 3 then 2, the
        // cumulative cells read 30.0 and 50.0.
        running += value.count;
        table.rows.push_back(append(row_start(value_cell(value), value.label),
                                    {count_cell(value.count), percent_cell(value.count, counts.total),
                                     percent_cell(value.count, valid), percent_cell(running, valid)}));
    }
    // Missing codes share of all cells but have no valid or cumulative share, so those two cells
    // are blank.
    for (const FrequencyCount& code : counts.missing_codes)
        table.rows.push_back(
            append(row_start(value_cell(code), code.label),
                   {count_cell(code.count), percent_cell(code.count, counts.total), text_cell({}), text_cell({})}));
    if (counts.missing > 0)
        table.rows.push_back(append(
            row_start(text_cell(u"گمشده"_s), {}),
            {count_cell(counts.missing), percent_cell(counts.missing, counts.total), text_cell({}), text_cell({})}));
    // The total's share of itself is 100.0 whenever any cell was counted, and blank when none was.
    table.rows.push_back(
        append(row_start(text_cell(u"جمع"_s), {}),
               {count_cell(counts.total), percent_cell(counts.total, counts.total), text_cell({}), text_cell({})}));
    result.hidden = counts.values.size() - shown;
    if (result.hidden > 0) result.note = u"%1 مقدار دیگر نشان داده نشد."_s.arg(result.hidden);
    result.counts = std::move(counts);
    return result;
}

FrequencyTable frequency_table(std::span<const QString> cells, Progress* progress)
{
    return frequency_table(count_frequencies(cells, progress));
}

FrequencyTable frequency_table(std::span<const QString> cells, const FrequencyOptions& options, Progress* progress)
{
    return frequency_table(count_frequencies(cells, options, progress));
}

} // namespace da
