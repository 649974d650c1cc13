#pragma once

// Columns named by the user: a header name or a column's letters, as --columns, --group and --frequencies take them.
// Code page 1256 has no Persian yeh, so a file Excel saved on Persian Windows may hold the Arabic yeh and kaf where
// the user types the Persian ones: a name matches with either.

#include "analysis/data_set.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <span>

namespace da {

// Whether two names are the same once their yeh and kaf are written alike (with_persian_letters).
bool same_column_name(const QString& a, const QString& b);

struct NamedColumn
{
    std::size_t column = 0;
    // The other column whose letters the name also is, when the column's header was taken instead of it.
    std::optional<std::size_t> letters_of;
};

// The column `name` names: the column of that name (its header, "ستون {letter}", or "{name} ({letter})" for a name
// that repeats), the name as written before one with the other yeh or kaf; else the column of those letters
// (case does not matter). A header wins over another column's letters. Empty when nothing matches.
std::optional<NamedColumn> find_named_column(std::span<const DataColumn> columns, const QString& name);

// The line that says a header was taken where the name is also another column's letters:
// "«{name}» سرستون ستون {letter} است؛ همان ستون گرفته شد، نه ستون {other}."
QString header_taken_text(const QString& name, const QString& letter, const QString& other);

} // namespace da
