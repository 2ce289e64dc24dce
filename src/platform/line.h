#pragma once

#include <cstddef>
#include <string_view>

/// One line as read: its bytes without the terminator, and the offset of its first "=", or npos.
struct Line {
    std::string_view text;
    std::size_t equals;
};
