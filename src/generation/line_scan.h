#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The block scanner under the row rule's bulk path: where the line ends, the "=" and the spaces
// are in 64 bytes at a time, so that a line's bytes are looked at once, not once a byte and a
// branch each. Each processor's kernel is in a header of its own (line_scan_sse2.h,
// line_scan_neon.h), empty where the processor lacks it.

#if defined(__SSE2__) || defined(_M_X64)
#define QUILLET_SCAN_SSE2 1
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
#define QUILLET_SCAN_NEON 1
#endif

namespace line_scan {

/// How many bytes one block holds: one bit of a mask each.
inline constexpr std::size_t kBlockSize = 64;

/// Bit i tells whether byte i of a block is a CR or LF (`ends`), "=" (`equals`), a space
/// (`spaces`, for trimming values without a look back a byte at a time) or a CR (`returns`, for
/// telling a CR LF from two line ends without a look at the bytes).
struct Masks {
    std::uint64_t ends;
    std::uint64_t equals;
    std::uint64_t spaces;
    std::uint64_t returns;
    bool operator==(const Masks&) const = default;
};

/// The masks of the 64 bytes at `from`, a byte at a time; on every build, the measure of the rest.
Masks masksScalar(const char* from);

/// A kernel by name, for tests and measurements that call each one.
struct Kernel {
    const char* name;
    Masks (*masks)(const char* from);
};
/// Every kernel this machine can run, the scalar one first.
std::span<const Kernel> kernels();

/// The masks by the best kernel of this build, chosen when it is compiled: the scalar one when
/// QUILLET_SCALAR_SCAN is defined.
Masks masksOf(const char* from);

}  // namespace line_scan
