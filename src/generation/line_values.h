#pragma once

#include <cstddef>

#include "text_files/byte_buffer.h"
#include "text_files/text_files.h"

/// The row rule's fast form: reads up to `most` lines of `input`, the same lines as ReadLine
/// gives, and adds "," and each one's ExtractValue to `row`, a block of lines at a time from the
/// stream's buffer, without a call a line; gives how many it read. The stream reads on after
/// them.
std::size_t appendValues(TextStream& input, ByteBuffer& row, std::size_t most);
