#pragma once

// Reading the value list out of the entry texts.

#include <QString>

#include <vector>

namespace da {

// The values that read from the entries, in entry order, each with the position (from 0) of its entry.
struct ValueList
{
    std::vector<double> values;
    std::vector<qsizetype> positions;
    bool empty() const { return values.empty(); }
};

// Blank and unreadable texts are skipped without a word; an empty list is a valid result.
ValueList read_value_list(const std::vector<QString>& texts);

} // namespace da
