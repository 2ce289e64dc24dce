#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "text_files/byte_buffer.h"
#include "text_files/read_ahead.h"
#include "text_files/text_files.h"

/// The most lines a file may have: its line counter is 16-bit, and its step past this line is an
/// overflow.
inline constexpr std::size_t kMostLines = std::numeric_limits<std::int16_t>::max();

enum class Values { Made, WrongFirstLine, TooManyLines };

/// Adds what follows a file's name in its row: "," and each line's value, once its first line
/// has passed the header check against `headerPrefix`. The one form of it, at the file's turn and
/// on the read-ahead's workers alike.
Values appendValuesOf(TextStream& input, ByteBuffer& row, std::string_view headerPrefix);

/// What the read-ahead's workers make of a file ahead of its turn: what appendValuesOf adds to
/// its row, when that is Made.
std::shared_ptr<const AheadMaker> valuesMadeAhead(std::string_view headerPrefix);
