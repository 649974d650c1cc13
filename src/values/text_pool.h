#pragma once

// Many short texts made one after another, such as the cells of a large file, taking one allocation per block of
// texts instead of one each. A text from the pool is an ordinary QString that shares its block: copying it shares,
// changing it copies it first (as for any shared string), and the block is freed with the last text that uses it.
// A million cells of a file then cost a few hundred allocations instead of a million, and less than half the
// memory.

#include <QString>

#include <string_view>

template <class T> struct QTypedArrayData;

namespace da {

class TextPool
{
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;
    ~TextPool();

    // The text of ASCII bytes (each byte one character).
    QString ascii(std::string_view bytes);
    // A copy of `text`.
    QString copy(QStringView text);

private:
    // Room for `size` characters and the terminating null in the current block, starting a new block when there
    // is not enough; nullptr when the text is better given an allocation of its own.
    char16_t* room(qsizetype size);
    QString take(char16_t* start, qsizetype size);
    void release_block();

    QTypedArrayData<char16_t>* block_ = nullptr;
    char16_t* next_ = nullptr;
    char16_t* end_ = nullptr;
};

} // namespace da
