#include "values/text_pool.h"

#include <QArrayDataPointer>

#include <algorithm>
#include <new>

namespace da {

namespace {

// A block holds about three thousand short texts; a text longer than a small share of it gets its own allocation,
// so that a block is never mostly one text kept alive by a short one.
constexpr qsizetype block_chars = 32 * 1024;
constexpr qsizetype longest_pooled = 256;

using Block = QTypedArrayData<char16_t>;

} // namespace

TextPool::~TextPool()
{
    release_block();
}

void TextPool::release_block()
{
    // The pool holds one reference of its own to its current block; the texts made from it hold the others.
    if (block_ && !block_->deref()) Block::deallocate(block_);
    block_ = nullptr;
    next_ = end_ = nullptr;
}

char16_t* TextPool::room(qsizetype size)
{
    if (size > longest_pooled) return nullptr;
    if (end_ - next_ < size + 1) {
        const auto [header, data] = Block::allocate(block_chars);
        if (!header) throw std::bad_alloc();
        release_block();
        block_ = header;
        next_ = data;
        end_ = data + block_chars;
    }
    char16_t* start = next_;
    next_ += size + 1;
    return start;
}

QString TextPool::take(char16_t* start, qsizetype size)
{
    start[size] = u'\0'; // as every QString's characters, for utf16()
    block_->ref();
    return QString(QStringPrivate(block_, start, size));
}

QString TextPool::ascii(std::string_view bytes)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    char16_t* start = size > 0 ? room(size) : nullptr;
    if (!start) return QString::fromLatin1(bytes.data(), size);
    std::transform(bytes.begin(), bytes.end(), start, [](char c) { return static_cast<char16_t>(c); });
    return take(start, size);
}

QString TextPool::copy(QStringView text)
{
    char16_t* start = text.isEmpty() ? nullptr : room(text.size());
    if (!start) return text.toString();
    std::copy(text.utf16(), text.utf16() + text.size(), start);
    return take(start, text.size());
}

} // namespace da
