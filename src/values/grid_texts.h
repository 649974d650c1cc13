#pragma once

// Grid-wide changes of the entry texts as pure steps on the list of texts: a paste spliced in, and what a grid made
// smaller drops.

#include <QString>

#include <cstddef>
#include <span>
#include <vector>

namespace da {

// The texts after `pieces` are pasted from entry `position` on: each piece takes one entry's place, and the list
// grows when the pieces run past its end.
std::vector<QString> splice_pieces(std::vector<QString> texts, std::size_t position, std::span<const QString> pieces);

// How many entries from `kept` on hold more than white space: the typed values a grid cut to `kept` entries drops.
std::size_t dropped_entry_count(std::span<const QString> texts, std::size_t kept);

} // namespace da
