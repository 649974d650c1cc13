/*
 * Pure steps on a grid's list of entry texts: splicing pasted pieces in, and counting the typed
 * values a shrink would drop.
 */
#include "values/grid_texts.h"

#include "values/number_forms.h"

#include <algorithm>

namespace da {

std::vector<QString> splice_pieces(std::vector<QString> texts, std::size_t position, std::span<const QString> pieces)
{
    const std::size_t end = position + pieces.size();
    // The list only grows. For example, 5 texts, position 4 and 3 pieces give end 7, so two empty
    // entries are added and the pieces fill entries 4 to 6.
    if (end > texts.size()) texts.resize(end);
    std::copy(pieces.begin(), pieces.end(), texts.begin() + static_cast<std::ptrdiff_t>(position));
    return texts;
}

std::size_t dropped_entry_count(std::span<const QString> texts, std::size_t kept)
{
    if (kept >= texts.size()) return 0;
    return static_cast<std::size_t>(
        std::count_if(texts.begin() + static_cast<std::ptrdiff_t>(kept), texts.end(),
                      [](const QString& text) { return !trim_white_space(text).isEmpty(); }));
}

} // namespace da
