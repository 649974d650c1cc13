#pragma once

// Small edits of XML bytes, for the rewriters that make a workbook's parts readable to liborcus: finding a tag's
// end and its attributes, and changes found in one reading and made in a second.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace da {

// Whether an XML part ends with the end tag of its root element (`root` with its closing bracket, any prefix
// before it): a part cut short does not, and liborcus would give what came before the cut.
bool ends_whole(QByteArrayView part, QByteArrayView root);

// The value of an attribute in a start tag, `name` given with its '="' (" office:value=\""), or nothing.
std::optional<QByteArrayView> attribute(QByteArrayView tag, QByteArrayView name);

// The tag without the attribute `name` (given as for attribute()).
QByteArray without_attribute(QByteArrayView tag, QByteArrayView name);

// The index of the '>' that ends the tag opened at `open`, outside quoted attribute values; -1 when there is none.
qsizetype tag_end(QByteArrayView text, qsizetype open);

// Whether the element name at `at` (just after '<') is `name` itself rather than a longer name that begins so.
bool is_element(QByteArrayView text, qsizetype at, QByteArrayView name);

// One tag of an XML document, as written.
struct XmlTag
{
    enum class Kind { Start, End, Empty };
    Kind kind = Kind::Start;
    qsizetype begin = 0; // its '<'
    qsizetype end = 0;   // just after its '>'
    QByteArrayView name; // with its prefix, if any
};

// The tags of a document in order, comments, processing instructions, CDATA sections and declarations passed over.
// A tag that does not end (a part cut short) ends the walk.
class XmlTags
{
public:
    explicit XmlTags(QByteArrayView text) : text_(text) {}
    bool next(XmlTag& tag);
    QByteArrayView text() const { return text_; }

private:
    QByteArrayView text_;
    qsizetype at_ = 0;
};

// The value of the attribute `name` (as written, prefix included) of the start tag `tag`, as written (entities not
// expanded, either quote); nothing when the tag has none.
std::optional<QByteArrayView> attribute_value(QByteArrayView tag, QByteArrayView name);

// The attributes of the start tag `tag` other than those named, each with the white space before it, as written.
QByteArray attributes_except(QByteArrayView tag, std::initializer_list<QByteArrayView> names);

// The prefixes under which a document names the elements of a namespace (any of `uris`): "x:" for each
// xmlns:x="…" it declares, anywhere, and "" when it declares the namespace as a default.
std::vector<QByteArray> namespace_prefixes(QByteArrayView document, std::initializer_list<QByteArrayView> uris);

// Whether the qualified `name` is `local` under one of `prefixes`.
bool is_named(QByteArrayView name, const std::vector<QByteArray>& prefixes, QByteArrayView local);

// The prefix of a qualified name ("x:" of "x:c"), empty when it has none.
QByteArrayView prefix_of(QByteArrayView name);

// Changes to a sheet's text, found in a first reading and made in a second: each replaces the bytes from `start` to
// `end` with a text of its own. A sheet of millions of cells is then copied once, or not at all when no change
// makes the text before it longer.
class SheetEdits
{
public:
    void replace(std::size_t start, std::size_t end, std::string_view text);
    void replace(std::size_t start, std::size_t end, const QByteArray& text)
    {
        replace(start, end, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    }
    bool empty() const { return edits_.empty(); }

    // Makes the changes; an edit that overlaps the one before it is left out.
    void apply(QByteArray& sheet);

private:
    struct Edit
    {
        std::size_t start, end;           // the bytes replaced
        std::size_t text_begin, text_end; // the replacement, in texts_
    };
    std::vector<Edit> edits_;
    std::string texts_;
};

} // namespace da
