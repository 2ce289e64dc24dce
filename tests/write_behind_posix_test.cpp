#include "system/write_behind.h"

#include <cerrno>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "system/output_file_posix.h"
#include "test_support.h"
#include "text_files/text_files.h"

namespace {

// What the system holds of a file in memory (cachestat, Linux 6.5), spelt out here: the C
// library's headers may be older than the kernel.
struct CacheRange {
    std::uint64_t offset;
    std::uint64_t length;  // 0: to the end
};
struct CacheState {
    std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
};
constexpr long kCacheStat = 451;  // the same on every architecture

std::optional<CacheState> cacheOf(int file, std::uint64_t offset, std::uint64_t length) {
    CacheRange range{offset, length};
    CacheState state{};
    if (::syscall(kCacheStat, file, &range, &state, 0) != 0) {
        return std::nullopt;
    }
    return state;
}

// Why the dirty pages of a file in `folder` cannot be watched here, or nothing when they can:
// a kernel without cachestat, or a file system that writes nothing out (tmpfs).
std::optional<std::string> unwatchable(const test::TempDir& dir) {
    const FileHandle probe(::open(dir.file("probe").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    const std::string page(4096, 'p');
    if (::write(probe.get(), page.data(), page.size()) != static_cast<ssize_t>(page.size())) {
        return "cannot write a probe";
    }
    const auto before = cacheOf(probe.get(), 0, 0);
    if (!before) {
        return "no cachestat here";
    }
    if (::fdatasync(probe.get()) != 0 || before->dirty == 0 || cacheOf(probe.get(), 0, 0)->dirty) {
        return "this file system keeps no dirty pages to write out";
    }
    return std::nullopt;
}

constexpr std::size_t kWrite = 300'000;  // no divisor of the step: a start spans writes

// Bytes written in pieces of kWrite, each counted as the run's writes are.
void writeThrough(WriteBehind& behind, const FileHandle& file, std::uint64_t total) {
    const std::string piece(kWrite, 'r');
    for (std::uint64_t done = 0; done < total; done += kWrite) {
        ASSERT_EQ(::write(file.get(), piece.data(), piece.size()),
                  static_cast<ssize_t>(piece.size()));
        behind.wrote(file, piece.size());
    }
}

// Everything before the last start has left the dirty pages, the file's first bytes too, before
// any sync: so the sync that ends the file waits for a step at most.
TEST(WriteBehindTest, EveryStepWrittenIsOnItsWayBeforeTheSync) {
    test::TempDir dir;
    if (const auto why = unwatchable(dir)) {
        GTEST_SKIP() << *why;
    }
    const FileHandle file(::open(dir.file("rows").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    WriteBehind behind(true);
    writeThrough(behind, file, 3 * WriteBehind::kStep);
    const auto state = cacheOf(file.get(), 0, 2 * WriteBehind::kStep);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->dirty, 0U);
}

// Where the system refuses the start (a pipe, a handle already closed), nothing fails and the
// starts end: the sync before the rename is what decides.
TEST(WriteBehindTest, AFileThatRefusesTheStartIsLeftToTheSync) {
    int ends[2] = {};
    ASSERT_EQ(::pipe(ends), 0);
    const FileHandle reader(ends[0]);
    const FileHandle writer(ends[1]);
    EXPECT_FALSE(WriteBehind::start(writer, 0, WriteBehind::kStep));
    EXPECT_FALSE(WriteBehind::start(FileHandle(), 0, WriteBehind::kStep));
    WriteBehind toPipe(true);
    EXPECT_NO_THROW(toPipe.wrote(writer, 2 * WriteBehind::kStep));
    EXPECT_NO_THROW(toPipe.wrote(writer, 2 * WriteBehind::kStep));
}

// A replaced output gets every row of several steps, whole.
TEST(WriteBehindTest, AReplacedOutputGetsEveryRow) {
    test::TempDir dir;
    const std::string path = dir.file("out.txt");
    test::writeFile(path, "old rows\r\n");
    std::string rows;
    OutputTextStream out = FileSystemObject().createOutput(path);
    ASSERT_EQ(out.way(), OutputFile::Way::Replacing);
    for (int row = 0; rows.size() < 3 * WriteBehind::kStep; ++row) {
        const std::string text = "row " + std::to_string(row) + std::string(100 + row % 97, 'v');
        out.WriteLine(text);
        rows += text + "\r\n";
    }
    out.close();
    EXPECT_EQ(test::readFile(path), rows);
}

// What the new file still had to write as it closed, just before it takes the output's place.
struct ClosingSeen : OutputFile::Steps {
    std::optional<SystemError> close(FileHandle& file) override {
        seen = cacheOf(file.get(), 0, 0);
        return file.close();
    }
    std::optional<CacheState> seen;
};

// The rows started on their way during the run still reach the disk whole before the new file
// takes the output's place, the last bytes after the last start too.
TEST(WriteBehindTest, AReplacementIsOnDiskBeforeItTakesTheOutputsPlace) {
    test::TempDir dir;
    if (const auto why = unwatchable(dir)) {
        GTEST_SKIP() << *why;
    }
    const std::string path = dir.file("out.txt");
    test::writeFile(path, "old rows\r\n");
    ClosingSeen steps;
    OutputFile out = OutputFile::open(path, steps);
    ASSERT_EQ(out.way(), OutputFile::Way::Replacing);
    WriteBehind behind(true);
    const std::uint64_t size = 2 * WriteBehind::kStep + kWrite;
    writeThrough(behind, out.handle(), size);
    out.commit(size);
    ASSERT_TRUE(steps.seen.has_value());
    EXPECT_EQ(steps.seen->dirty + steps.seen->writeback, 0U);
    EXPECT_EQ(test::readFile(path), std::string(size, 'r'));
}

}  // namespace
