/*
 * Finds the column a user's name points to. Header names are tried exactly, then with yeh and kaf
 * unified; column letters are tried separately against the upper-cased name. A header match wins,
 * and any other column those letters name is reported with it.
 */
#include "analysis/column_names.h"

#include "values/persian_letters.h"

namespace da {

bool same_column_name(const QString& a, const QString& b)
{
    // Equal sizes are required first, so names of different lengths are rejected without calling
    // with_persian_letters.
    return a.size() == b.size() && (a == b || with_persian_letters(a) == with_persian_letters(b));
}

std::optional<NamedColumn> find_named_column(std::span<const DataColumn> columns, const QString& name)
{
    std::optional<std::size_t> found;
    for (std::size_t c = 0; c < columns.size() && !found; ++c)
        if (columns[c].name == name) found = c;
    // Runs only after the exact pass fails, so an exact header beats an earlier column that
    // matches only once its letters are unified.
    for (std::size_t c = 0; c < columns.size() && !found; ++c)
        if (same_column_name(columns[c].name, name)) found = c;
    std::optional<std::size_t> by_letters;
    const QString letters = name.toUpper();
    for (std::size_t c = 0; c < columns.size() && !by_letters; ++c)
        if (columns[c].letter == letters) by_letters = c;
    if (!found) {
        if (!by_letters) return std::nullopt;
        return NamedColumn{*by_letters, std::nullopt};
    }
    // Letters naming the very column the header matched are no conflict, so nothing is reported.
    if (by_letters == found) by_letters.reset();
    return NamedColumn{*found, by_letters};
}

QString header_taken_text(const QString& name, const QString& letter, const QString& other)
{
    return QStringLiteral("«{name}» سرستون ستون {letter} است؛ همان ستون گرفته شد، نه ستون {other}.")
        .replace(QStringLiteral("{name}"), name)
        .replace(QStringLiteral("{letter}"), letter)
        .replace(QStringLiteral("{other}"), other);
}

} // namespace da
