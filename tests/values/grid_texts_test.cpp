/*
 * Tests splice_pieces, which writes a run of pasted texts over a list of grid entries from a
 * position on, and dropped_entry_count, which counts the entries a shrink to a new count would
 * lose.
 */
#include "values/grid_texts.h"

#include <gtest/gtest.h>

namespace da {
namespace {

std::vector<QString> texts(std::initializer_list<const char*> items)
{
    std::vector<QString> result;
    for (const char* item : items)
        result.push_back(QString::fromUtf8(item));
    return result;
}

TEST(GridTexts, PiecesReplaceEntriesFromThePasteOnAndGrowTheListPastItsEnd)
{
    struct Case
    {
        std::size_t position;
        std::vector<QString> pieces;
        std::vector<QString> expected;
    };
    // The base list is 1, 2, empty, 4. At position 3 the three pieces overwrite 4 and add two
    // more, so the list grows to six. An empty run leaves the list unchanged.
    const std::vector<Case> cases = {
        {0, texts({"7"}), texts({"7", "2", "", "4"})},
        {1, texts({"8", "9"}), texts({"1", "8", "9", "4"})},
        {3, texts({"5", "6", "7"}), texts({"1", "2", "", "5", "6", "7"})},
        {2, {}, texts({"1", "2", "", "4"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splice_pieces(texts({"1", "2", "", "4"}), c.position, c.pieces), c.expected) << c.position;
}

TEST(GridTexts, DroppedEntriesAreThoseBeyondTheNewCountThatHoldMoreThanWhiteSpace)
{
    // U+00A0 and U+2003 are white space of the number forms: an entry holding only them is blank.
    const std::vector<QString> grid = texts({"1", "", "x", " ", "\u00a0\u2003", "3"});
    // Index 1 on holds "", "x", " ", the blanks and "3"; only "x" and "3" count, giving 2. Past
    // the end, as with 10, nothing is dropped.
    EXPECT_EQ(dropped_entry_count(grid, 0), 3U);
    EXPECT_EQ(dropped_entry_count(grid, 1), 2U);
    EXPECT_EQ(dropped_entry_count(grid, 3), 1U);
    EXPECT_EQ(dropped_entry_count(grid, 6), 0U);
    EXPECT_EQ(dropped_entry_count(grid, 10), 0U);
}

} // namespace
} // namespace da
