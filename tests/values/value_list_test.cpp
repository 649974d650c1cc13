/*
 * Checks that read_value_list keeps each value that reads together with its index among the texts,
 * lists apart the indexes of non-blank texts that do not read, and reports rising fractions to a
 * Progress observer that can cancel the read partway, which then ends in Cancelled.
 */
#include "values/progress.h"
#include "values/value_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace da {
namespace {

TEST(ValueList, ValuesWithTheirPositionsAndTheTextsThatDoNotRead)
{
    const std::vector<QString> texts = {u"1"_s, u""_s, u"  "_s, u"abc"_s, u" 2.5 "_s, u"1,5"_s, u"-3"_s};
    // Of seven texts, indexes 0, 4 and 6 read, with surrounding spaces ignored; 1 and 2 are blank;
    // 3 and 5 do not read, since a comma is no decimal separator here.
    const ValueList list = read_value_list(texts);
    EXPECT_EQ(list.values, (std::vector<double>{1, 2.5, -3}));
    EXPECT_EQ(list.positions, (std::vector<qsizetype>{0, 4, 6}));
    EXPECT_EQ(list.unread, (std::vector<qsizetype>{3, 5})); // blank texts are no failure to read
}

TEST(ValueList, ReadingStopsSoonAfterItsTokenIsCancelled)
{
    const std::vector<QString> texts(200'000, u"1.5"_s);
    Progress progress;
    std::vector<double> seen;
    progress.set_observer([&](double fraction) {
        seen.push_back(fraction);
        if (fraction >= 0.5) progress.cancel();
    });
    EXPECT_THROW(read_value_list(texts, &progress), Cancelled);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_LT(seen.back(), 0.6); // it stopped at the first check after the cancel

    Progress untouched;
    std::vector<double> fractions;
    untouched.set_observer([&](double fraction) { fractions.push_back(fraction); });
    EXPECT_EQ(read_value_list(texts, &untouched).values.size(), texts.size());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GT(fractions.back(), 0.9);
}

} // namespace
} // namespace da
