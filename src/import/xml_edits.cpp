/*
 * Scans and edits XML as raw bytes, without building a tree. The free functions find tag ends,
 * attributes and namespace prefixes by searching byte views. XmlTags walks a document tag by tag,
 * keeping its read position in at_. SheetEdits gathers replacements found during such a walk and
 * makes them afterwards in a single pass. The views returned point into the caller's bytes, so
 * those bytes must outlive them, and every replace() offset refers to the sheet that is later
 * passed to apply().
 */
#include "import/xml_edits.h"

#include <algorithm>
#include <cstring>

namespace da {

bool ends_whole(QByteArrayView part, QByteArrayView root)
{
    // Trailing white space after the root's end tag is allowed, so it is trimmed first; chop only
    // narrows the view.
    while (!part.isEmpty() && (part.back() == ' ' || part.back() == '\n' || part.back() == '\r' || part.back() == '\t'))
        part.chop(1);
    if (!part.endsWith(root)) return false;
    // The last '<' must open an end tag: a text ending in "<workbook>" passes the endsWith test
    // for "workbook>" but is rejected here because it is a start tag.
    const qsizetype open = part.lastIndexOf('<');
    return open >= 0 && part.sliced(open).startsWith("</");
}

// The value of an attribute in a start tag, `name` given with its '="' (" office:value=\""), or nothing.
std::optional<QByteArrayView> attribute(QByteArrayView tag, QByteArrayView name)
{
    // indexOf takes the first occurrence, so a leading space in `name` makes it match only where
    // the attribute name starts after white space.
    const qsizetype at = tag.indexOf(name);
    if (at < 0) return std::nullopt;
    const qsizetype begin = at + name.size();
    // For <c office:value="12"> and name ` office:value="`, the value runs to the next '"' and is
    // 12.
    const qsizetype end = tag.indexOf('"', begin);
    if (end < 0) return std::nullopt;
    return tag.sliced(begin, end - begin);
}

// The tag without the attribute `name` (given as for attribute()).
QByteArray without_attribute(QByteArrayView tag, QByteArrayView name)
{
    const qsizetype at = tag.indexOf(name);
    if (at < 0) return tag.toByteArray();
    const qsizetype end = tag.indexOf('"', at + name.size());
    if (end < 0) return tag.toByteArray();
    // The matched name, with its leading space if given, through the closing quote is dropped: on
    // <c office:value="12" x="1"> this gives <c x="1">.
    return tag.first(at).toByteArray() + tag.sliced(end + 1).toByteArray();
}

// The index of the '>' that ends the tag opened at `open`, outside quoted attribute values; -1 when there is none.
qsizetype tag_end(QByteArrayView text, qsizetype open)
{
    // quote holds the character that opened the current attribute value, or 0 outside one, so the
    // '>' in a="a>b" does not end the tag.
    char quote = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            // Only the same quote closes the value, so an apostrophe inside a double-quoted value
            // is plain text.
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return -1;
}

bool is_element(QByteArrayView text, qsizetype at, QByteArrayView name)
{
    // The length test keeps the index on the next line in range; a name that ends exactly at the
    // text's end counts as no match.
    if (!text.sliced(at).startsWith(name) || at + name.size() >= text.size()) return false;
    const char next = text[at + name.size()];
    // For name "c", "c r=" and "c>" match but "col" does not, since 'o' is none of these
    // delimiters.
    return next == ' ' || next == '>' || next == '/' || next == '\n' || next == '\r' || next == '\t';
}

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The end of the name that starts at `at`: the first white space, '/', '>' or '='.
qsizetype name_end(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && !is_space(text[at]) && text[at] != '/' && text[at] != '>' && text[at] != '=')
        ++at;
    return at;
}

// Calls `take(name, value, whole)` for each attribute of a start tag; `whole` is the attribute with the white space
// before it. Stops at the first thing that is no attribute.
template <typename Take> void for_each_attribute(QByteArrayView tag, Take take)
{
    // Starting at 1 passes over the '<' and then the element name, so the first attribute is
    // sought after it.
    qsizetype at = name_end(tag, 1);
    while (at < tag.size()) {
        // before marks the position ahead of the white space, so `whole` carries that space and
        // kept attributes can be joined without adding separators.
        const qsizetype before = at;
        while (at < tag.size() && is_space(tag[at]))
            ++at;
        if (at >= tag.size() || tag[at] == '/' || tag[at] == '>') return;
        const qsizetype name_begin = at;
        at = name_end(tag, at);
        const QByteArrayView name = tag.sliced(name_begin, at - name_begin);
        while (at < tag.size() && is_space(tag[at]))
            ++at;
        if (at >= tag.size() || tag[at] != '=') return;
        ++at;
        while (at < tag.size() && is_space(tag[at]))
            ++at;
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\'')) return;
        const char quote = tag[at];
        const qsizetype value_begin = ++at;
        while (at < tag.size() && tag[at] != quote)
            ++at;
        if (at >= tag.size()) return;
        // whole runs from before through the closing quote, e.g. ` r="A1"`.
        take(name, tag.sliced(value_begin, at - value_begin), tag.sliced(before, at + 1 - before));
        ++at;
    }
}

} // namespace

// Each call searches for '<' from at_, steps past comments, CDATA, processing instructions and
// '<!' declarations by moving at_ and looping, and fills `tag` with the first real tag; at_ only
// moves forward, so repeated calls walk the document.
bool XmlTags::next(XmlTag& tag)
{
    for (;;) {
        const qsizetype open = text_.indexOf('<', at_);
        // A '<' as the last byte cannot start a tag, so the walk ends.
        if (open < 0 || open + 1 >= text_.size()) return false;
        const QByteArrayView rest = text_.sliced(open);
        qsizetype close = -1;
        if (rest.startsWith("<!--")) {
            close = text_.indexOf("-->", open + 4);
            // An unterminated comment moves at_ to the end, so the next search finds no '<' and
            // the walk ends.
            at_ = close < 0 ? text_.size() : close + 3;
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            close = text_.indexOf("]]>", open + 9);
            at_ = close < 0 ? text_.size() : close + 3;
            continue;
        }
        if (rest.startsWith("<?")) {
            close = text_.indexOf("?>", open + 2);
            at_ = close < 0 ? text_.size() : close + 2;
            continue;
        }
        // Other '<!' forms are bounded by tag_end too, so a quoted '>' inside them is passed over.
        close = tag_end(text_, open);
        if (close < 0) return false;
        at_ = close + 1;
        // at_ is already past the declaration, so the loop resumes after it.
        if (rest.startsWith("<!")) continue;
        tag.begin = open;
        tag.end = close + 1;
        if (text_[open + 1] == '/') {
            tag.kind = XmlTag::Kind::End;
            // name_end stops at white space or '>', so "</x:c >" gives the name "x:c".
            tag.name = text_.sliced(open + 2, name_end(text_, open + 2) - open - 2);
        } else {
            // A '/' just before '>' marks an empty element such as <c r="A1"/>.
            tag.kind = text_[close - 1] == '/' ? XmlTag::Kind::Empty : XmlTag::Kind::Start;
            tag.name = text_.sliced(open + 1, name_end(text_, open + 1) - open - 1);
        }
        return true;
    }
}

std::optional<QByteArrayView> attribute_value(QByteArrayView tag, QByteArrayView name)
{
    std::optional<QByteArrayView> found;
    for_each_attribute(tag, [&](QByteArrayView attribute, QByteArrayView value, QByteArrayView) {
        // Only the first attribute with this exact name, prefix included, is taken.
        if (!found && attribute == name) found = value;
    });
    return found;
}

QByteArray attributes_except(QByteArrayView tag, std::initializer_list<QByteArrayView> names)
{
    QByteArray kept;
    for_each_attribute(tag, [&](QByteArrayView attribute, QByteArrayView, QByteArrayView whole) {
        // Kept attributes keep their leading white space, so concatenation restores their spacing;
        // the result has no element name or brackets.
        if (std::find(names.begin(), names.end(), attribute) == names.end()) kept += whole;
    });
    return kept;
}

std::vector<QByteArray> namespace_prefixes(QByteArrayView document, std::initializer_list<QByteArrayView> uris)
{
    std::vector<QByteArray> prefixes;
    // The whole text is searched, not only the root tag; an occurrence counts only after white
    // space, which excludes position 0 and names merely ending in "xmlns".
    for (qsizetype at = document.indexOf("xmlns"); at >= 0; at = document.indexOf("xmlns", at + 5)) {
        if (at == 0 || !is_space(document[at - 1])) continue;
        qsizetype i = at + 5;
        QByteArray prefix;
        // xmlns:x gives "x:" with the colon kept, the form prefix_of() returns; a plain xmlns
        // leaves the prefix empty.
        if (i < document.size() && document[i] == ':') {
            const qsizetype end = name_end(document, i + 1);
            prefix = document.sliced(i + 1, end - i - 1).toByteArray() + ':';
            i = end;
        }
        while (i < document.size() && is_space(document[i]))
            ++i;
        if (i >= document.size() || document[i] != '=') continue;
        ++i;
        while (i < document.size() && is_space(document[i]))
            ++i;
        if (i >= document.size() || (document[i] != '"' && document[i] != '\'')) continue;
        const qsizetype close = document.indexOf(document[i], i + 1);
        // An unclosed value stops the whole search, returning the prefixes found so far.
        if (close < 0) break;
        const QByteArrayView uri = document.sliced(i + 1, close - i - 1);
        // Each prefix is stored once, however many of `uris` or repeated declarations map to it.
        if (std::find(uris.begin(), uris.end(), uri) != uris.end() &&
            std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
            prefixes.push_back(prefix);
    }
    return prefixes;
}

bool is_named(QByteArrayView name, const std::vector<QByteArray>& prefixes, QByteArrayView local)
{
    if (!name.endsWith(local)) return false;
    const QByteArrayView prefix = name.first(name.size() - local.size());
    // For "x:c", local "c" and prefixes {"x:"}, the remainder "x:" matches; for "ac" the remainder
    // "a" matches nothing; an unprefixed "c" matches when "" is listed.
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const QByteArray& p) { return prefix == p; });
}

QByteArrayView prefix_of(QByteArrayView name)
{
    const qsizetype colon = name.indexOf(':');
    return colon < 0 ? QByteArrayView() : name.first(colon + 1);
}

void SheetEdits::replace(std::size_t start, std::size_t end, std::string_view text)
{
    // Texts are packed into one string and an Edit keeps offsets, not pointers, so texts_ may
    // reallocate as it grows.
    edits_.push_back({start, end, texts_.size(), texts_.size() + text.size()});
    texts_.append(text);
}

void SheetEdits::apply(QByteArray& sheet)
{
    // stable_sort keeps edits with equal starts in the order replace() was called.
    std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.start < b.start; });
    // An edit that overlaps the one before it would come from a cell no writer makes: it is left out.
    std::size_t reached = 0;
    std::erase_if(edits_, [&](const Edit& edit) {
        // Also dropped: reversed ranges and ranges past the sheet's end. An edit starting exactly
        // where the previous ended is kept.
        if (edit.start < reached || edit.end < edit.start || edit.end > std::size_t(sheet.size())) return true;
        reached = edit.end;
        return false;
    });
    // In place when what is written never gets ahead of what is still to be read.
    std::size_t read = 0;
    std::size_t written = 0;
    bool in_place = true;
    for (const Edit& edit : edits_) {
        // E.g. (10,12,"abcd") gives written 14 against read 12, so not in place; (10,14,"ab")
        // gives written 12 against read 14, which is.
        written += edit.start - read + (edit.text_end - edit.text_begin);
        read = edit.end;
        // Between edits the write and read positions advance together, so checking after each
        // replacement shows whether an unread byte could be overwritten.
        in_place = in_place && written <= read;
    }
    const std::size_t total = written + (std::size_t(sheet.size()) - read);
    QByteArray out;
    if (!in_place) out.resize(static_cast<qsizetype>(total));
    const char* from = sheet.constData();
    char* to = in_place ? sheet.data() : out.data();
    // data() may detach a shared array from the buffer constData() returned, so in place `from` is
    // reset to the detached buffer being written.
    from = in_place ? to : from;
    read = written = 0;
    const auto put = [&](const char* piece, std::size_t size) {
        // memmove, because in place the source and destination ranges may overlap.
        std::memmove(to + written, piece, size);
        written += size;
    };
    for (const Edit& edit : edits_) {
        put(from + read, edit.start - read);
        put(texts_.data() + edit.text_begin, edit.text_end - edit.text_begin);
        read = edit.end;
    }
    // The tail after the last edit; with no edits this moves the whole sheet onto itself.
    put(from + read, std::size_t(sheet.size()) - read);
    // In place the text can only have kept its length or shrunk, so the leftover bytes are cut;
    // otherwise out holds exactly total bytes.
    if (in_place)
        sheet.truncate(static_cast<qsizetype>(written));
    else
        sheet.swap(out);
}

} // namespace da
