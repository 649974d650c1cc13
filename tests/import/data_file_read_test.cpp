// The data file read back into entry texts: the element kinds, the failures and their descriptions, nesting and
// the bound of items.

#include "import/data_file_read.h"
#include "values/atomic_file.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Readable failure output: the text and its code points.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << "\" [";
    // Prints each code point as U+ hex, so invisible characters such as U+FEFF or U+200C show in a
    // failure; a surrogate pair prints as one code point.
    for (const char32_t c : text.toUcs4())
        *os << " U+" << QString::number(uint(c), 16).toUpper().toStdString();
    *os << " ]";
}

namespace {

using Items = std::vector<QString>;

// A list gives one text per element, an object its member names, and a string one text per code
// point. Elements read as a Python repr shows them: integers keep all their digits, and other
// numbers go through a double, so 1E400 becomes inf and 1e-400 becomes 0.0. The literals become
// True, False and None.
TEST(DataFileRead, EntryTextsByElementKind)
{
    const QString persian = QStringLiteral("داده‌ها");
    struct Case
    {
        QByteArray json;
        Items expected;
    };
    const Case cases[] = {
        // integers keep their digits
        {"[3, -12, -0, 0]", {"3", "-12", "0", "0"}},
        {"[123456789012345678901234567890, -98765432109876543210]",
         {"123456789012345678901234567890", "-98765432109876543210"}},
        // other numbers through their double
        {"[2.0, 0.10, 1e1, 1E400, -1e400, 1e-400, -1e-400, -0.0, 2.5E-5]",
         {"2.0", "0.1", "10.0", "inf", "-inf", "0.0", "-0.0", "-0.0", "2.5e-05"}},
        {"[12345678901234567890.0, 1e99999999999999999999, 0.00000000000000000000000000001e-400]",
         {"1.2345678901234567e+19", "inf", "0.0"}},
        {"[NaN, Infinity, -Infinity]", {"nan", "inf", "-inf"}},
        {"[\"a b\", \"\", \"داده‌ها\", \"\\u0041\\n\\\"\", \"\\ud83d\\ude00\"]",
         {"a b", "", persian, "A\n\"", QString::fromUcs4(U"\U0001F600")}},
        {"[true, false, null]", {"True", "False", "None"}},
        // nested containers in the manner of a Python repr
        {"[[1, 2.5], [], {}]", {"[1, 2.5]", "[]", "{}"}},
        {R"([{"a": "x", "b": [null, "it's"]}, [true, [false, [1E400]]]])",
         {R"({'a': 'x', 'b': [None, 'it\'s']})", "[True, [False, [inf]]]"}},
        {R"([["tab\there", "back\\slash", "\u0001"]])", {R"(['tab\there', 'back\\slash', '\x01'])"}},
        {R"([[-0, -0.0, NaN, -Infinity, 1e-400]])", {"[0, -0.0, nan, -inf, 0.0]"}},
        // a repeated member name keeps its first place and takes its last value
        {R"([{"b": 1, "a": 2, "b": 3}])", {"{'b': 3, 'a': 2}"}},
        {R"([{"k": [1], "j": {"x": null}, "k": {"y": true}}])", {"{'k': {'y': True}, 'j': {'x': None}}"}},
        // the document's kinds of items
        {R"({"x": 1, "y": [2], "x": 3, "داده‌ها": {}})", {"x", "y", persian}},
        {R"("12")", {"1", "2"}},
        {"\"a\\ud83d\\ude00\u200c\"", {"a", QString::fromUcs4(U"\U0001F600"), QString(QChar(0x200C))}},
        // U+FEFF at the start of a string is a character, not a byte-order mark
        {R"(["\ufeffa", "b\ufeff"])", {QStringLiteral("\uFEFFa"), QStringLiteral("b\uFEFF")}},
        {"[\"\xEF\xBB\xBF"
         "a\"]",
         {QStringLiteral("\uFEFFa")}},
        {R"({"\ufeffk": 1})", {QStringLiteral("\uFEFFk")}},
        {R"("\ufeff12")", {QStringLiteral("\uFEFF"), "1", "2"}},
        {R"([{"\ufeffk": "\ufeffv"}])", {QStringLiteral("{'\uFEFFk': '\uFEFFv'}")}},
        {"[]", {}},
        {"{}", {}},
        {"\"\"", {}},
        {" \t\r\n[1]\n\n ", {"1"}},
        {"[1,2]", {"1", "2"}},
    };
    // The try keeps a case that throws from ending the loop, so the remaining cases still run and
    // report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        try {
            EXPECT_EQ(da::read_data_file_items(c.json), c.expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Bytes that are not one valid JSON document must throw DataFileParseError. A valid document that
// is a bare number, NaN, boolean or null must throw DataFileNotAContainer. An exception of any
// other type escapes the loop and fails the test.
TEST(DataFileRead, Failures)
{
    enum Kind { Parse, NotAContainer };
    struct Case
    {
        const char* label;
        QByteArray bytes;
        Kind kind;
    };
    // Two hundred thousand brackets, never closed and far deeper than the nesting bound, must also
    // end in a parse error.
    const QByteArray deep_open(200000, '[');
    // NaN, Infinity and -Infinity spelled exactly so are read as numbers, which is why a bare NaN
    // is no container. Inf, -NaN and nan are parse errors, as are a leading byte-order mark and
    // any NUL byte.
    const Case cases[] = {
        {"empty file", "", Parse},
        {"white space only", " \n ", Parse},
        {"byte-order mark", "\xEF\xBB\xBF[1]", Parse},
        {"invalid UTF-8", "[\"\xFF\"]", Parse},
        {"overlong UTF-8", "[\"\xC0\xAF\"]", Parse},
        {"UTF-8 encoded surrogate", "[\"\xED\xA0\x80\"]", Parse},
        {"UTF-8 outside a string", "[1, \xD9\xA1]", Parse},
        {"trailing garbage", "[1] x", Parse},
        {"second document", "[1][2]", Parse},
        {"NUL after the document", QByteArray("[1]\0", 4), Parse},
        {"NUL inside", QByteArray("[1,\0 2]", 7), Parse},
        {"NUL inside a string", QByteArray("[\"a\0b\"]", 7), Parse},
        {"lone low surrogate escape", R"(["\uDC00"])", Parse},
        {"lone low surrogate escape in a name", R"({"\udc00": 1})", Parse},
        {"lone low surrogate escape in a document string", R"("\uDC00")", Parse},
        {"lone high surrogate escape", R"(["\uD800"])", Parse},
        {"Inf", "[Inf]", Parse},
        {"-Inf", "[-Inf]", Parse},
        {"-NaN", "[-NaN]", Parse},
        {"NaN with a fraction", "[NaN.5]", Parse},
        {"lower-case nan", "[nan]", Parse},
        {"trailing comma", "[1,]", Parse},
        {"leading zero", "[01]", Parse},
        {"bare fraction", "[.5]", Parse},
        {"plus sign", "[+1]", Parse},
        {"comment", "// c\n[1]", Parse},
        {"single quotes", "['a']", Parse},
        {"unterminated with a huge number", "[1e400", Parse},
        {"huge number then garbage", "[1e400] x", Parse},
        {"unterminated string", "[\"abc", Parse},
        {"unbalanced deep nesting", deep_open, Parse},
        {"number", "5", NotAContainer},
        {"negative number with blanks", " -1.5e3 ", NotAContainer},
        {"huge number", "1E400", NotAContainer},
        {"NaN", "NaN", NotAContainer},
        {"true", "true", NotAContainer},
        {"false", "false", NotAContainer},
        {"null", "null", NotAContainer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            da::read_data_file_items(c.bytes);
            ADD_FAILURE() << "read without error";
        } catch (const da::DataFileNotAContainer& e) {
            EXPECT_EQ(c.kind, NotAContainer) << e.what();
            EXPECT_STRNE(e.what(), "");
        } catch (const da::DataFileParseError& e) {
            EXPECT_EQ(c.kind, Parse) << e.what();
            EXPECT_STRNE(e.what(), "");
        }
    }
}

// The English what() text must name the fault in words a test can search for, apart from the
// Persian description.
TEST(DataFileRead, DescriptionsSayWhatIsWrong)
{
    struct Case
    {
        QByteArray bytes;
        const char* words;
    };
    const Case cases[] = {
        {"", "empty"},
        {"\xEF\xBB\xBF[]", "byte-order mark"},
        {"[\"\xFF\"]", "UTF-8"},
        {"[1] 2", "after the JSON document"},
        {QByteArray("[1]\0", 4), "NUL"},
        {R"(["\uDC00"])", "surrogate"},
    };
    for (const Case& c : cases) {
        try {
            da::read_data_file_items(c.bytes);
            ADD_FAILURE() << "read without error: " << c.words;
        } catch (const da::DataFileParseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
        }
    }
}

// What the user reads: the Persian description, with the line and column counted from 1 in characters.
TEST(DataFileRead, PersianDescriptionsWithLineAndColumn)
{
    struct Case
    {
        QByteArray bytes;
        QString description;
    };
    const Case cases[] = {
        {"", QStringLiteral("فایل خالی است.")},
        {"\xEF\xBB\xBF[]", QStringLiteral("فایل با نشانه ترتیب بایت (BOM) آغاز شده است.")},
        {"[\"\xFF\"]", QStringLiteral("متن فایل UTF-8 معتبر نیست.")},
        {"[1,\n 2,,]", QStringLiteral("ساختار JSON در خط 2، ستون 4 نادرست است.")},
        {"[\"\xD8\xA8\", x]",
         QStringLiteral("ساختار JSON در خط 1، ستون 7 نادرست است.")}, // the Persian letter counts as one column
        {"[\"\\uDC00\"]", QStringLiteral("ساختار JSON در خط 1، ستون 10 نادرست است.")}, // just after the string
        {"[1] x", QStringLiteral(
                      "پس از پایان داده‌ها، متن اضافه‌ای در خط 1 آمده است.")},
        {"[1]\n\n[2]",
         QStringLiteral(
             "پس از پایان داده‌ها، متن اضافه‌ای در خط 3 آمده است.")},
        {QByteArray("[1]\n\0", 5),
         QStringLiteral(
             "پس از پایان داده‌ها، متن اضافه‌ای در خط 2 آمده است.")},
        {"5", QStringLiteral("فایل باید فهرستی از اعداد باشد.")},
        {"null", QStringLiteral("فایل باید فهرستی از اعداد باشد.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        try {
            da::read_data_file_items(c.bytes);
            ADD_FAILURE() << "read without error";
        } catch (const da::DataFileError& e) {
            EXPECT_EQ(e.description(), c.description) << e.what();
            EXPECT_FALSE(e.description().contains(QString::fromUtf8(e.what()))) << "the English detail is apart";
        }
    }
}

TEST(DataFileRead, LargeObjectWithRepeatedNames)
{
    // Python's dict: a repeated name keeps its first place and takes its last value.
    QByteArray json = "[{";
    QString expected = "{";
    for (int i = 0; i < 20; ++i) {
        json += QByteArray("\"k") + QByteArray::number(i) + "\": " + QByteArray::number(i) + ", ";
        // k3 and k17 are written again later with negative values, so they keep their places among
        // k0 to k19 but show -3 and -17.
        const int shown = i == 3 || i == 17 ? -i : i;
        expected += QStringLiteral("'k%1': %2, ").arg(i).arg(shown);
    }
    // k17 is repeated twice, 0 then -17, and only the last counts; k20 is a new name, so it comes
    // last.
    json += "\"k3\": -3, \"k17\": 0, \"k17\": -17, \"k20\": 20}]";
    expected += "'k20': 20}";
    EXPECT_EQ(da::read_data_file_items(json), Items{expected});
}

TEST(DataFileRead, NestingIsReadUpToItsBoundAndRefusedBeyond)
{
    constexpr int depth = int(da::max_data_file_nesting);
    // The outer list is one level, so an entry's text may hold depth - 1 levels.
    const QByteArray deepest = "[" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "]";
    // Exactly depth levels in all, which must be read: one item whose text holds the inner lists.
    const Items items = da::read_data_file_items(deepest);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], QString(depth - 1, u'[') + QString(depth - 1, u']'));

    // depth objects nested as {"a":{"a":...1}} are also exactly at the bound. An object at the top
    // gives only its member names, so the single item is "a".
    QByteArray objects;
    for (int i = 0; i < depth; ++i)
        objects += "{\"a\":";
    objects += "1" + QByteArray(depth, '}');
    EXPECT_EQ(da::read_data_file_items(objects), Items{"a"});

    // Ten megabytes of brackets are refused at the first level too many, without holding them level by level.
    for (const QByteArray& hostile : {QByteArray(depth + 1, '[') + QByteArray(depth + 1, ']'),
                                      QByteArray(10'000'000, '['), "{\"a\":" + QByteArray(5'000'000, '[')}) {
        // The three cases are one level past the bound and balanced, ten million unclosed
        // brackets, and an object around five million. Each must throw DataFileParseError whose
        // English text names 1024.
        try {
            da::read_data_file_items(hostile);
            ADD_FAILURE() << "nesting beyond the bound was read";
        } catch (const da::DataFileParseError& e) {
            EXPECT_NE(std::string(e.what()).find("1024"), std::string::npos) << e.what();
        }
    }
}

// The second argument caps the items made, yet a fault anywhere in the file must still be found.
TEST(DataFileRead, OnlyTheFirstItemsAreMadeButTheWholeFileIsChecked)
{
    // About 100 MB of elements.
    QByteArray big = "[";
    big.reserve(100'000'010);
    const QByteArray element = "[1.5, \"x\"],";
    // Each element is 11 bytes, so about nine million copies are appended before the final 7
    // closes the list.
    while (big.size() < 100'000'000)
        big += element;
    big += "7]";
    // Only three items are asked for, and the three made are the first elements.
    const Items first = da::read_data_file_items(big, 3);
    EXPECT_EQ(first, (Items{"[1.5, 'x']", "[1.5, 'x']", "[1.5, 'x']"}));

    // Dropping the closing bracket and writing "x]" leaves "7x]" at the very end, far past the
    // third item, and it must still fail.
    big.chop(1);
    big += "x]";
    EXPECT_THROW(da::read_data_file_items(big, 3), da::DataFileParseError);

    // The repeated name "a" counts once, so the first two names are a and b.
    EXPECT_EQ(da::read_data_file_items(R"({"a": 1, "a": 2, "b": 3, "c": 4})", 2), (Items{"a", "b"}));
    // A string's items are its characters, capped the same way.
    EXPECT_EQ(da::read_data_file_items(R"("abc")", 2), (Items{"a", "b"}));
    // A cap of 0 makes no item.
    EXPECT_EQ(da::read_data_file_items("[1, 2, 3]", 0), Items{});
}

} // namespace
