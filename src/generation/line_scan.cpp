/*
 * Builds the four bit masks of one 64-byte block, where each set bit marks a byte's place. The
 * scalar loop is the reference, and kernels() lists it with each SIMD kernel of this build so they
 * can be compared. masksOf picks one kernel at compile time.
 */
#include "generation/line_scan.h"

#include <array>

#include "generation/line_scan_neon.h"
#include "generation/line_scan_sse2.h"

namespace line_scan {

Masks masksScalar(const char* from) {
    Masks masks{0, 0, 0, 0};
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        // A CR sets its bit in both `ends` and `returns`, so a CR LF gives two end bits that the
        // caller tells apart through `returns`.
        masks.ends |= std::uint64_t{from[i] == '\n' || from[i] == '\r'} << i;
        masks.equals |= std::uint64_t{from[i] == '='} << i;
        masks.spaces |= std::uint64_t{from[i] == ' '} << i;
        masks.returns |= std::uint64_t{from[i] == '\r'} << i;
    }
    return masks;
}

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
