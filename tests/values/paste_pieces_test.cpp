#include "values/paste_pieces.h"

#include <gtest/gtest.h>

namespace da {
namespace {

std::vector<std::u16string> as_u16(const std::vector<QString>& pieces)
{
    std::vector<std::u16string> out;
    for (const QString& piece : pieces)
        out.push_back(piece.toStdU16String());
    return out;
}

struct SplitCase
{
    std::u16string text;
    std::vector<std::u16string> pieces;
};

TEST(PastePieces, SplitsAtLineBreaksTabsSpacesAndSemicolonsNeverCommas)
{
    const std::vector<SplitCase> cases = {
        {u"1\n2\n3", {u"1", u"2", u"3"}},
        {u"1\t2\r\n3\t4\r\n", {u"1", u"2", u"3", u"4"}},       // a range copied from a spreadsheet, row by row
        {u"1;2 3\u00A04", {u"1", u"2", u"3", u"4"}},           // semicolons and the white space of the number forms
        {u"1,5\n2,5", {u"1,5", u"2,5"}},                       // commas never split
        {u"\n\n7\t\t8\n", {u"7", u"8"}},                       // empty pieces are left out
        {u"1\u066B5\n1\u066C234\u066B5", {u"1.5", u"1234.5"}}, // Arabic separators in pieces that then read
        {u"\u06F1\u066B\u06F5", {u"\u06F1.\u06F5"}},           // Persian digits too
        {u"a\u066Bb\n\u066C", {u"a\u066Bb", u"\u066C"}},       // pieces that would not read stay as they were
        {u"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(as_u16(split_pasted_text(QString::fromStdU16String(c.text))), c.pieces)
            << QString::fromStdU16String(c.text).toStdString();
}

} // namespace
} // namespace da
