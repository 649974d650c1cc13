#pragma once

// Excel's own limits, which the import holds every file to, and how an import's fraction is shared.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace da {

// Excel's own limits: a sheet's rows and columns (XFD), and a cell's text.
constexpr std::uint32_t sheet_rows = 1'048'576;
constexpr std::uint32_t sheet_columns = 16'384;
constexpr std::size_t max_cell_text = 32'767;

// Whether UTF-8 text holds more characters than a cell may; a character takes one to four bytes.
inline bool is_too_long_text(std::string_view text)
{
    if (text.size() <= max_cell_text) return false;
    if (text.size() > 4 * max_cell_text) return true;
    const auto characters = static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    return characters > max_cell_text;
}

// How the fraction of an import is shared: the file's bytes, then its cells, then the columns made of them.
constexpr double read_share = 0.2;
constexpr double arrange_start = 0.9;

// How many of a column's first rows are kept for its preview.
constexpr std::size_t preview_rows = 8;

} // namespace da
