#pragma once

#include <cstddef>
#include <string_view>

/// One line as read: its bytes without the terminator, and the offset of its first "=", or npos.
struct Line {
    std::string_view text;
    std::size_t equals;
};

/// The value of a line whose first "=" is at `equals` (npos: none): all after it, or the whole
/// line, less trailing spaces. Tabs, leading spaces and further "=" stay.
inline std::string_view valueOf(std::string_view line, std::size_t equals) {
    const std::string_view value =
        equals == std::string_view::npos ? line : line.substr(equals + 1);
    std::size_t length = value.size();
    while (length > 0 && value[length - 1] == ' ') {
        --length;
    }
    return value.substr(0, length);
}
