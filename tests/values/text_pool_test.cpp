#include "values/text_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace da {
namespace {

// Texts from a pool are ordinary strings: equal to the same text made anyhow, null-terminated, alive after the
// pool is gone, and changed on their own.
TEST(TextPool, TextsOutliveThePoolAndChangeAlone)
{
    std::vector<QString> texts;
    {
        TextPool pool;
        for (int i = 0; i < 20'000; ++i) // several blocks
            texts.push_back(i % 2 ? pool.ascii(std::to_string(i) + ".25")
                                  : pool.copy(QString::number(i) + QStringLiteral("٫5")));
        texts.push_back(pool.ascii(std::string(300, 'x'))); // longer than a block's share: its own allocation
        texts.push_back(pool.ascii(""));
    }
    for (int i = 0; i < 20'000; ++i) {
        const QString expected =
            i % 2 ? QString::number(i) + QStringLiteral(".25") : QString::number(i) + QStringLiteral("٫5");
        ASSERT_EQ(texts[i], expected);
        ASSERT_EQ(texts[i].utf16()[texts[i].size()], u'\0');
    }
    EXPECT_EQ(texts[20'000], QString(300, u'x'));
    EXPECT_TRUE(texts[20'001].isEmpty());

    // A change to one text leaves its neighbours in the block as they were.
    texts[1].append(u"0000");
    texts[3][0] = u'9';
    EXPECT_EQ(texts[1], u"1.250000");
    EXPECT_EQ(texts[3], u"9.25");
    EXPECT_EQ(texts[5], u"5.25");

    // The last text of a block may grow where its neighbours were, once they are gone.
    QString last = texts[7];
    texts.clear();
    last.append(QString(100, u'7'));
    EXPECT_EQ(last, QStringLiteral("7.25") + QString(100, u'7'));
}

} // namespace
} // namespace da
