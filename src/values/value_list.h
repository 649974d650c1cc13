#pragma once

// Reading the value list out of the entry texts.

#include <QString>

#include <vector>

namespace da {

class Progress;

// The values that read from the entries, in entry order, each with the position (from 0) of its entry.
struct ValueList
{
    std::vector<double> values;
    std::vector<qsizetype> positions;
    std::vector<qsizetype> unread; // the positions of the texts that are not blank and do not read
    bool empty() const { return values.empty(); }
};

// Blank and unreadable texts are skipped without a word; an empty list is a valid result. With a token, the reading
// checks it every few thousand texts (and throws Cancelled when it was cancelled).
ValueList read_value_list(const std::vector<QString>& texts, Progress* progress = nullptr);

} // namespace da
