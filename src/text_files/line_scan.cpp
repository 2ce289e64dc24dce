#include "text_files/line_scan.h"

#include <array>

#ifdef QUILLET_SCAN_SSE2
#include <emmintrin.h>
#endif
#ifdef QUILLET_SCAN_NEON
#include <arm_neon.h>
#endif

namespace line_scan {

Masks masksScalar(const char* from) {
    Masks masks{0, 0, 0, 0};
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        masks.ends |= std::uint64_t{from[i] == '\n' || from[i] == '\r'} << i;
        masks.equals |= std::uint64_t{from[i] == '='} << i;
        masks.spaces |= std::uint64_t{from[i] == ' '} << i;
        masks.returns |= std::uint64_t{from[i] == '\r'} << i;
    }
    return masks;
}

#ifdef QUILLET_SCAN_SSE2
// generation_bench, CPU time a line, medians of 4 rounds against a QUILLET_SCALAR_SCAN build in
// turn (2026-12-17, x86-64): run/short 17 ns against 51 with the scalar kernel, run/large 16
// against 63.
Masks masksSse2(const char* from) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i eq = _mm_set1_epi8('=');
    const __m128i space = _mm_set1_epi8(' ');
    Masks masks{0, 0, 0, 0};
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + std::ptrdiff_t{16} * part));
        const __m128i returns = _mm_cmpeq_epi8(bytes, cr);
        const auto ends = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), returns)));
        const auto equals =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, eq)));
        const auto spaces =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, space)));
        masks.ends |= std::uint64_t{ends} << (16 * part);
        masks.equals |= std::uint64_t{equals} << (16 * part);
        masks.spaces |= std::uint64_t{spaces} << (16 * part);
        masks.returns |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(returns))}
                         << (16 * part);
    }
    return masks;
}
#endif

#ifdef QUILLET_SCAN_NEON
namespace {

// NEON has no movemask: each matching byte keeps the bit of its place in its half, and three
// rounds of pairwise sums fold the four quarters into the eight bytes of one mask.
std::uint64_t maskOf(const std::array<uint8x16_t, 4>& matches) {
    const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t low = vpaddq_u8(vandq_u8(matches[0], bits), vandq_u8(matches[1], bits));
    const uint8x16_t high = vpaddq_u8(vandq_u8(matches[2], bits), vandq_u8(matches[3], bits));
    const uint8x16_t quarters = vpaddq_u8(low, high);
    return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quarters, quarters)), 0);
}

}  // namespace

// No time of it on an ARM processor exists: there is none at hand, and qemu's times are not a
// processor's. What qemu-aarch64 can count is the instructions: about 80 a block, the call
// included, against about 710 for the scalar kernel, which g++ 12 -O3 vectorizes itself
// (2026-12-17). It stays for that count, held to the scalar kernel by line_scan_test under qemu.
Masks masksNeon(const char* from) {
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
    return {maskOf(ends), maskOf(equals), maskOf(spaces), maskOf(returns)};
}
#endif

// cppcheck-suppress unusedFunction ; the tests call it, to hold each kernel to the scalar one
std::span<const Kernel> kernels() {
    static constexpr std::array kAll = {
        Kernel{"Scalar", masksScalar},
#ifdef QUILLET_SCAN_SSE2
        Kernel{"Sse2", masksSse2},
#endif
#ifdef QUILLET_SCAN_NEON
        Kernel{"Neon", masksNeon},
#endif
    };
    return kAll;
}

Masks masksOf(const char* from) {
#if defined(QUILLET_SCALAR_SCAN)
    return masksScalar(from);
#elif defined(QUILLET_SCAN_SSE2)
    return masksSse2(from);
#elif defined(QUILLET_SCAN_NEON)
    return masksNeon(from);
#else
    return masksScalar(from);
#endif
}

}  // namespace line_scan
