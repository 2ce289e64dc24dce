#pragma once

// The SSE2 kernel, where the processor has it (x86-64 always has it): in a header, so that
// masksOf inlines it, and the bulk path with it, as it does no call into another file.

#include "generation/line_scan.h"

#ifdef QUILLET_SCAN_SSE2
#include <emmintrin.h>

namespace line_scan {

/// The masks of the 64 bytes at `from`, 16 at a time with SSE2 (generation_bench run/short and
/// run/large against a QUILLET_SCALAR_SCAN build, bench/FIGURES.md).
inline Masks masksSse2(const char* from) {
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

}  // namespace line_scan

#endif
