#pragma once

// The NEON kernel, where the processor has it (AArch64 always has it): in a header, so that
// masksOf inlines it, as the SSE2 one.

#include "generation/line_scan.h"

#ifdef QUILLET_SCAN_NEON
#include <arm_neon.h>

#include <array>

namespace line_scan {

namespace neon_detail {

// NEON has no movemask: each matching byte keeps the bit of its place in its half, and three
// rounds of pairwise sums fold the four quarters into the eight bytes of one mask.
inline std::uint64_t maskOf(const std::array<uint8x16_t, 4>& matches) {
    const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t low = vpaddq_u8(vandq_u8(matches[0], bits), vandq_u8(matches[1], bits));
    const uint8x16_t high = vpaddq_u8(vandq_u8(matches[2], bits), vandq_u8(matches[3], bits));
    const uint8x16_t quarters = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
}

}  // namespace neon_detail

/// The masks of the 64 bytes at `from`, 16 at a time with NEON: no ARM processor is at hand to
/// time it, so it stays for the instructions qemu-aarch64 counts a block (bench/FIGURES.md), held
/// to the scalar kernel by line_scan_test under qemu.
inline Masks masksNeon(const char* from) {
    std::array<uint8x16_t, 4> ends{};
    std::array<uint8x16_t, 4> equals{};
    std::array<uint8x16_t, 4> spaces{};
    std::array<uint8x16_t, 4> returns{};
    for (std::size_t part = 0; part < 4; ++part) {
        const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const std::uint8_t*>(from) + 16 * part);
        returns[part] = vceqq_u8(bytes, vdupq_n_u8('\r'));
        ends[part] = vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('\n')), returns[part]);
        equals[part] = vceqq_u8(bytes, vdupq_n_u8('='));
        spaces[part] = vceqq_u8(bytes, vdupq_n_u8(' '));
    }
    using neon_detail::maskOf;
    return {maskOf(ends), maskOf(equals), maskOf(spaces), maskOf(returns)};
}

}  // namespace line_scan

#endif
