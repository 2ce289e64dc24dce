/*
 * Checks every line_scan kernel this machine runs, plus the reader's own masksOf, against
 * masksScalar on kBlockSize-byte blocks. A kernel turns a block into Masks that hold one bit per
 * byte position for each kind of byte it looks for: line ends, equals signs, spaces and carriage
 * returns. Tests use seeded random blocks, each sought byte alone at every position, and
 * zero-padded short tails, and the kernel list's own shape is checked.
 */
#include "generation/line_scan.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using line_scan::kBlockSize;
using line_scan::Kernel;
using line_scan::Masks;
using Block = std::array<char, kBlockSize>;

// Every kernel this machine runs, and the one the reader was built with, each held to the
// scalar kernel.
std::vector<Kernel> kernelsUnderTest() {
    // kernels() lists what this machine runs; the "Reader" entry adds the masksOf function the
    // reader calls, so whatever it picks is tested as well.
    const auto all = line_scan::kernels();
    std::vector<Kernel> kernels(all.begin(), all.end());
    kernels.push_back({"Reader", line_scan::masksOf});
    return kernels;
}

// Mostly the bytes the scanner looks for and their neighbours, now and then any byte at all:
// bytes past 0x7f catch a signed compare.
Block randomBlock(std::mt19937& random) {
    constexpr std::array<char, 5> kCommon = {'\r', '\n', '=', 'a', ' '};
    // pick gives 0 to 7, so five times in eight a byte is one of kCommon and three times in eight
    // any of the 256 values.
    std::uniform_int_distribution<int> pick(0, 7);
    std::uniform_int_distribution<int> anyByte(0, 255);
    Block block{};
    for (char& byte : block) {
        const int which = pick(random);
        byte = which < 5 ? kCommon[static_cast<std::size_t>(which)]
                         : static_cast<char>(anyByte(random));
    }
    return block;
}

class KernelTest : public testing::TestWithParam<Kernel> {
protected:
    Masks masksOf(const Block& block) const { return GetParam().masks(block.data()); }
};

TEST_P(KernelTest, AgreesWithTheScalarKernelOnRandomBlocks) {
    // A fixed seed makes every run see the same blocks, so a failing block index repeats.
    std::mt19937 random(20261216);
    for (int i = 0; i < 20000; ++i) {
        const Block block = randomBlock(random);
        // ASSERT stops at the first mismatching block and prints its index and bytes.
        ASSERT_EQ(masksOf(block), line_scan::masksScalar(block.data()))
            << "block " << i << ": "
            << testing::PrintToString(std::string(block.data(), kBlockSize));
    }
}

TEST_P(KernelTest, FindsEachByteItLooksForAtEveryPlace) {
    for (std::size_t at = 0; at < kBlockSize; ++at) {
        for (const char byte : {'\r', '\n', '=', ' '}) {
            Block block{};
            block.fill('a');
            block[at] = byte;
            // A position's bit is 1 shifted by it; uint64_t masks hold at most 64 positions per
            // block.
            const std::uint64_t bit = std::uint64_t{1} << at;
            // A carriage return is both a line end and a return; a line feed is only a line end.
            const Masks expected = byte == '='    ? Masks{0, bit, 0, 0}
                                   : byte == ' '  ? Masks{0, 0, bit, 0}
                                   : byte == '\r' ? Masks{bit, 0, 0, bit}
                                                  : Masks{bit, 0, 0, 0};
            EXPECT_EQ(masksOf(block), expected) << "byte " << int{byte} << " at " << at;
        }
    }
}

// The reader copies the last bytes of a read into a zeroed block: the zeros must stay unmarked.
TEST_P(KernelTest, MarksNothingInTheZerosAfterAShortTail) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length < kBlockSize; ++length) {
        const Block bytes = randomBlock(random);
        Block padded{};
        std::memcpy(padded.data(), bytes.data(), length);
        const Masks masks = masksOf(padded);
        EXPECT_EQ(masks, line_scan::masksScalar(padded.data())) << "tail of " << length;
        // beyond has a bit set for each position from length on: for a length of 3, bits 0 to 2
        // are clear and every higher bit is set.
        const std::uint64_t beyond = length == 0 ? ~std::uint64_t{0} : ~std::uint64_t{0} << length;
        EXPECT_EQ((masks.ends | masks.equals | masks.spaces | masks.returns) & beyond, 0u)
            << "tail of " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelTest, testing::ValuesIn(kernelsUnderTest()),
                         [](const auto& info) { return std::string(info.param.name); });

// Scalar is first and always present; on x86-64 and AArch64 exactly one vector kernel follows it.
TEST(KernelsTest, TheScalarKernelIsAlwaysThereAndFirst) {
    ASSERT_FALSE(line_scan::kernels().empty());
    EXPECT_STREQ(line_scan::kernels().front().name, "Scalar");
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ(line_scan::kernels().size(), 2u) << "SSE2 is part of x86-64";
#elif defined(__aarch64__)
    EXPECT_EQ(line_scan::kernels().size(), 2u) << "NEON is part of AArch64";
#endif
}

}  // namespace
