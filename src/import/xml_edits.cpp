#include "import/xml_edits.h"

#include <algorithm>
#include <cstring>

namespace da {

bool ends_whole(QByteArrayView part, QByteArrayView root)
{
    while (!part.isEmpty() && (part.back() == ' ' || part.back() == '\n' || part.back() == '\r' || part.back() == '\t'))
        part.chop(1);
    if (!part.endsWith(root)) return false;
    const qsizetype open = part.lastIndexOf('<');
    return open >= 0 && part.sliced(open).startsWith("</");
}

// The value of an attribute in a start tag, `name` given with its '="' (" office:value=\""), or nothing.
std::optional<QByteArrayView> attribute(QByteArrayView tag, QByteArrayView name)
{
    const qsizetype at = tag.indexOf(name);
    if (at < 0) return std::nullopt;
    const qsizetype begin = at + name.size();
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
    return tag.first(at).toByteArray() + tag.sliced(end + 1).toByteArray();
}

// The index of the '>' that ends the tag opened at `open`, outside quoted attribute values; -1 when there is none.
qsizetype tag_end(QByteArrayView text, qsizetype open)
{
    char quote = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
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
    if (!text.sliced(at).startsWith(name) || at + name.size() >= text.size()) return false;
    const char next = text[at + name.size()];
    return next == ' ' || next == '>' || next == '/' || next == '\n' || next == '\r' || next == '\t';
}

void SheetEdits::replace(std::size_t start, std::size_t end, std::string_view text)
{
    edits_.push_back({start, end, texts_.size(), texts_.size() + text.size()});
    texts_.append(text);
}

void SheetEdits::apply(QByteArray& sheet)
{
    std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.start < b.start; });
    // An edit that overlaps the one before it would come from a cell no writer makes: it is left out.
    std::size_t reached = 0;
    std::erase_if(edits_, [&](const Edit& edit) {
        if (edit.start < reached || edit.end < edit.start || edit.end > std::size_t(sheet.size())) return true;
        reached = edit.end;
        return false;
    });
    // In place when what is written never gets ahead of what is still to be read.
    std::size_t read = 0;
    std::size_t written = 0;
    bool in_place = true;
    for (const Edit& edit : edits_) {
        written += edit.start - read + (edit.text_end - edit.text_begin);
        read = edit.end;
        in_place = in_place && written <= read;
    }
    const std::size_t total = written + (std::size_t(sheet.size()) - read);
    QByteArray out;
    if (!in_place) out.resize(static_cast<qsizetype>(total));
    const char* from = sheet.constData();
    char* to = in_place ? sheet.data() : out.data();
    from = in_place ? to : from;
    read = written = 0;
    const auto put = [&](const char* piece, std::size_t size) {
        std::memmove(to + written, piece, size);
        written += size;
    };
    for (const Edit& edit : edits_) {
        put(from + read, edit.start - read);
        put(texts_.data() + edit.text_begin, edit.text_end - edit.text_begin);
        read = edit.end;
    }
    put(from + read, std::size_t(sheet.size()) - read);
    if (in_place)
        sheet.truncate(static_cast<qsizetype>(written));
    else
        sheet.swap(out);
}

} // namespace da
