#include "analysis/frequency_table.h"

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

constexpr qsizetype progress_every = 1 << 16;

// The decimals of a number's round-trip text, for a cell that shows it alike ("2.5" has one).
int decimals_of(const QString& text)
{
    const qsizetype point = text.indexOf(u'.');
    return point < 0 ? 0 : int(text.size() - point - 1);
}

// A share in percent with one decimal: count * 100 / of, the exact quotient of two integers rounded once.
TableCell percent_cell(std::size_t count, std::size_t of)
{
    if (of == 0) return text_cell(QString());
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
    if (std::isnan(x) != std::isnan(y)) return std::isnan(y);
    if (x != y && !std::isnan(x)) return x < y;
    return a.text < b.text;
}

} // namespace

FrequencyCounts count_frequencies(std::span<const QString> cells, Progress* progress)
{
    // Cells repeat: count each raw text once, then read each distinct text once.
    QHash<QString, std::size_t> raw;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (progress && i % progress_every == 0) progress->check(0.9 * double(i) / double(cells.size()));
        ++raw[cells[i]];
    }

    FrequencyCounts counts;
    counts.total = cells.size();
    QHash<QString, std::size_t> index_of; // value text -> place in counts.values
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        const QString trimmed = trim_white_space(it.key());
        if (trimmed.isEmpty()) {
            counts.missing += it.value();
            continue;
        }
        FrequencyCount value;
        value.number = parse_value(convert_arabic_separators(trimmed));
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

    const auto first_text = std::stable_partition(counts.values.begin(), counts.values.end(),
                                                  [](const FrequencyCount& v) { return v.number.has_value(); });
    std::sort(counts.values.begin(), first_text, number_before);

    // Texts by their collation keys, made once each.
    QCollator collator{QLocale(QLocale::Persian, QLocale::Iran)};
    std::vector<QCollatorSortKey> keys;
    const auto text_count = std::size_t(counts.values.end() - first_text);
    keys.reserve(text_count);
    for (auto it = first_text; it != counts.values.end(); ++it)
        keys.push_back(collator.sortKey(it->text));
    std::vector<std::size_t> order(text_count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    const std::vector<FrequencyCount> texts(std::make_move_iterator(first_text),
                                            std::make_move_iterator(counts.values.end()));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int by_collation = keys[a].compare(keys[b]);
        return by_collation != 0 ? by_collation < 0 : texts[a].text < texts[b].text;
    });
    counts.values.erase(first_text, counts.values.end());
    for (std::size_t i : order)
        counts.values.push_back(texts[i]);
    if (progress) progress->check(1.0);
    return counts;
}

FrequencyTable frequency_table(FrequencyCounts counts)
{
    FrequencyTable result;
    ResultsTable& table = result.table;
    table.heading = {u"مقدار"_s, u"فراوانی"_s, u"درصد"_s, u"درصد معتبر"_s, u"درصد تجمعی"_s};
    const std::size_t valid = counts.total - counts.missing;
    const std::size_t shown = std::min(counts.values.size(), max_frequency_rows);
    std::size_t running = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        const FrequencyCount& value = counts.values[i];
        running += value.count;
        TableCell value_cell =
            value.number ? number_cell(*value.number, decimals_of(value.text), value.text) : text_cell(value.text);
        table.rows.push_back({std::move(value_cell), count_cell(value.count), percent_cell(value.count, counts.total),
                              percent_cell(value.count, valid), percent_cell(running, valid)});
    }
    if (counts.missing > 0)
        table.rows.push_back({text_cell(u"گمشده"_s), count_cell(counts.missing),
                              percent_cell(counts.missing, counts.total), text_cell({}), text_cell({})});
    table.rows.push_back({text_cell(u"جمع"_s), count_cell(counts.total), percent_cell(counts.total, counts.total),
                          text_cell({}), text_cell({})});
    result.hidden = counts.values.size() - shown;
    if (result.hidden > 0) result.note = u"%1 مقدار دیگر نشان داده نشد."_s.arg(result.hidden);
    result.counts = std::move(counts);
    return result;
}

FrequencyTable frequency_table(std::span<const QString> cells, Progress* progress)
{
    return frequency_table(count_frequencies(cells, progress));
}

} // namespace da
