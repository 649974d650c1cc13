// Columns named by the user: a header with either yeh and kaf, letters in either case, and a header that is also
// another column's letters.

#include "analysis/column_names.h"
#include "qstring_printing.h"
#include "values/persian_letters.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using da::DataColumn;

DataColumn column(const char16_t* letter, const char16_t* name)
{
    DataColumn c;
    c.letter = QString::fromUtf16(letter);
    c.name = QString::fromUtf16(name);
    return c;
}

TEST(ColumnNames, ANameMatchesWithEitherYehAndKafAndAHeaderWinsOverLetters)
{
    // "جنسيت" as Excel's code page 1256 writes it (U+064A), "C" a header of column A, "ستون F" a column without a
    // header, and two names that differ only in their yeh.
    const std::vector<DataColumn> columns{column(u"A", u"C"),    column(u"B", u"جنسيت"), column(u"C", u"grade"),
                                          column(u"D", u"کلاس"), column(u"E", u"علی"),   column(u"F", u"ستون F"),
                                          column(u"G", u"علي")};
    const struct
    {
        const char16_t* name;
        std::optional<std::size_t> column;
        std::optional<std::size_t> letters_of;
    } cases[] = {
        {u"جنسیت", 1, std::nullopt}, // typed with the Persian yeh
        {u"جنسيت", 1, std::nullopt}, // as written
        {u"كلاس", 3, std::nullopt},  // typed with the Arabic kaf
        {u"C", 0, 2},                // the header, not column C's letters
        {u"c", 2, std::nullopt},     // no header "c": the letters, in either case
        {u"grade", 2, std::nullopt},
        {u"b", 1, std::nullopt},
        {u"ستون F", 5, std::nullopt},
        {u"علي", 6, std::nullopt}, // the name as written before the one that differs in its yeh only
        {u"علی", 4, std::nullopt},
        {u"جنسيتها", std::nullopt, std::nullopt},
        {u"H", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        const auto found = da::find_named_column(columns, name);
        ASSERT_EQ(found.has_value(), c.column.has_value());
        if (!found) continue;
        EXPECT_EQ(found->column, *c.column);
        EXPECT_EQ(found->letters_of, c.letters_of);
    }
}

TEST(ColumnNames, OnlyTheArabicYehAndKafChange)
{
    // The alef maksura (U+0649), the Arabic keheh's neighbours and other letters stay as they are.
    EXPECT_EQ(da::with_persian_letters(QString::fromUtf16(u"كيك ى ه")), QString::fromUtf16(u"کیک ى ه"));
    EXPECT_TRUE(da::same_column_name(QString::fromUtf16(u"يك"), QString::fromUtf16(u"یک")));
    EXPECT_FALSE(da::same_column_name(QString::fromUtf16(u"يك"), QString::fromUtf16(u"یکی")));
}

} // namespace
