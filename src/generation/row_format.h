#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "system/file_io.h"
#include "text_files/byte_buffer.h"
#include "text_files/text_files.h"

// The output row's format: the file's name, then "," and each value; a row is one line of the
// output, which WriteLine ends with CR LF. No quoting: a value holding a comma is two fields.

/// How many bytes a short field is at most: it is copied with one fixed-width copy, which may
/// read past the field's end (generation_bench run/short against two appends, bench/FIGURES.md).
inline constexpr std::size_t kShortField = 32;
static_assert(kShortField <= ReadBuffer::kSlack, "a short field's copy reads past the buffer");

/// The most bytes the values of a file of `size` bytes add to a row: each line end becomes a
/// comma, and a last line without one adds one, with room for a short field's copy.
constexpr std::size_t mostValueBytesOf(std::uint64_t size) {
    return static_cast<std::size_t>(size) + 1 + kShortField;
}

/// Starts a file's row with its name, in the code page of the values beside it.
inline void startRow(ByteBuffer& row, const std::string& name) {
    row.append(inSystemCodePage(name));
}

/// Adds "," and the `size` bytes at `bytes` to the row; when they are a short field, the
/// kShortField bytes from `bytes` must all be readable.
inline void appendField(ByteBuffer& row, const char* bytes, std::size_t size) {
    if (size <= kShortField && row.room() > kShortField) {
        // One fixed-width copy, not a call: what it copies past the field is overwritten by the
        // next one or never written.
        char* to = row.next();
        to[0] = ',';
        std::memcpy(to + 1, bytes, kShortField);
        row.added(size + 1);
        return;
    }
    row.append(",");
    row.append({bytes, size});
}

/// Ends the row built in the output: a line of its own; a row with no bytes at all is not
/// written.
inline void endRow(OutputTextStream& output) {
    if (output.openLine().empty()) {
        return;
    }
    output.WriteLine({});
}
