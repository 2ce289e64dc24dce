// The bulk path: a block's lines taken straight from its masks, each value's bytes copied into
// the row with one fixed-width copy. Short lines cost a few steps each, not a call and a loop a
// byte (generation_bench run/short and run/large against ReadLine and ExtractValue a line,
// bench/FIGURES.md).

#include "generation/line_values.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "generation/line_scan.h"
#include "generation/row_format.h"

using line_scan::kBlockSize;

namespace {

// The bits of a block from `first` up; none when `first` is past the block.
constexpr std::uint64_t bitsFrom(std::size_t first) {
    return first >= kBlockSize ? 0 : ~std::uint64_t{0} << first;
}

// The bits of a block below `end`, which is inside it.
constexpr std::uint64_t bitsBelow(std::size_t end) {
    return (std::uint64_t{1} << end) - 1;
}

// The open line of a bulk read, as offsets into the stream's buffered bytes, carried from block
// to block.
struct ValueScan {
    std::size_t next = 0;      // the first byte not yet scanned
    std::size_t line = 0;      // the open line's first byte
    std::size_t value = 0;     // its value's first byte
    std::size_t valueEnd = 0;  // one past its value's last byte that is not a trailing space
    bool seenEquals = false;
    bool afterCr = false;  // the last line ended at a CR: an LF right at `line` is its LF
    std::size_t taken = 0;

    void startLine(std::size_t at) {
        line = value = valueEnd = at;
        seenEquals = false;
    }
    // The first `by` buffered bytes were consumed.
    void shift(std::size_t by) {
        next -= by;
        line -= by;
        value -= by;
        valueEnd -= by;
    }
    // The bytes of the block at `block` marked in `part` belong to the open line.
    void take(const line_scan::Masks& masks, std::size_t block, std::uint64_t part) {
        if (!seenEquals) {
            const std::uint64_t equals = masks.equals & part;
            if (equals != 0) {
                seenEquals = true;
                value = valueEnd = block + static_cast<std::size_t>(std::countr_zero(equals)) + 1;
                part &= bitsFrom(value - block);
            }
        }
        const std::uint64_t kept = part & ~masks.spaces;
        if (kept != 0) {
            valueEnd = block + kBlockSize - static_cast<std::size_t>(std::countl_zero(kept));
        }
    }
    // The bits of the block at `block` from the open line's start up.
    std::uint64_t openPart(std::size_t block) const {
        return bitsFrom(line > block ? line - block : 0);
    }
};

void appendBlock(ValueScan& scan, std::string_view buffered, ByteBuffer& row, std::size_t most) {
    const char* data = buffered.data();
    const std::size_t block = scan.next;
    const std::size_t length = std::min(kBlockSize, buffered.size() - block);
    // The last bytes read are padded, so that nothing past them is looked at.
    char padded[kBlockSize] = {};
    if (length < kBlockSize) {
        std::memcpy(padded, data + block, length);
    }
    const line_scan::Masks masks = line_scan::masksOf(length < kBlockSize ? padded : data + block);
    // The LF of each CR LF ends no line of its own: it only moves the next line's start.
    std::uint64_t crLfs = (masks.returns << 1) & masks.ends & ~masks.returns;
    if (scan.afterCr && scan.line == block && data[block] == '\n') {
        crLfs |= 1;  // the CR was the last byte of the block before
        scan.afterCr = false;
        scan.startLine(block + 1);
    }
    for (std::uint64_t ends = masks.ends & ~crLfs; ends != 0; ends &= ends - 1) {
        const auto bit = static_cast<std::size_t>(std::countr_zero(ends));
        const std::size_t at = block + bit;
        scan.take(masks, block, scan.openPart(block) & bitsBelow(bit));
        appendField(row, data + scan.value, scan.valueEnd - scan.value);
        const bool crLf = ((crLfs >> bit) >> 1 & 1) != 0;
        scan.afterCr = !crLf && (masks.returns >> bit & 1) != 0;
        scan.startLine(at + 1 + (crLf ? 1 : 0));
        if (++scan.taken == most) {
            scan.next = scan.line;
            return;
        }
    }
    const std::uint64_t inBlock = length < kBlockSize ? bitsBelow(length) : ~std::uint64_t{0};
    scan.take(masks, block, scan.openPart(block) & inBlock);
    scan.next = block + length;
}

}  // namespace

std::size_t appendValues(TextStream& input, ByteBuffer& row, std::size_t most) {
    ValueScan scan;
    std::string_view buffered = input.buffered();
    while (scan.taken < most) {
        if (buffered.size() - scan.next < kBlockSize && !input.endBuffered()) {
            // A whole block or the file's end, before its masks are taken.
            input.consume(scan.line);
            scan.shift(scan.line);
            input.fillBuffer();
            buffered = input.buffered();
        } else if (scan.next < buffered.size()) {
            appendBlock(scan, buffered, row, most);
        } else {
            break;
        }
    }
    std::size_t used = scan.line;
    if (scan.taken < most && used < buffered.size()) {
        // The last line, with no line end after it.
        appendField(row, buffered.data() + scan.value, scan.valueEnd - scan.value);
        ++scan.taken;
        used = buffered.size();
    }
    if (scan.afterCr && used < buffered.size() && buffered[used] == '\n') {
        ++used;  // stopped at `most` between the CR and the LF of one line end
    }
    input.consume(used);
    return scan.taken;
}
