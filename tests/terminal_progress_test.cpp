/*
 * Tests TerminalProgress by giving it a temporary file's descriptor, a clock the test moves by
 * hand and a terminal width, then reading back every byte written. The fixture opens the file
 * before each test and closes it after; written() always reads from the start, so each check sees
 * the whole output so far.
 */
#include "terminal_progress.h"

#include <cstdio>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The line as a terminal of 60 columns gets it, read back from a temporary file.
class TerminalProgressTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_NE(file, nullptr); }
    void TearDown() override { std::fclose(file); }

    std::string written() {
        std::string bytes(4096, '\0');
        // pread reads from offset 0 without moving the position the progress writes at; at most
        // 4096 bytes, and a failed read (-1) gives an empty string.
        const ssize_t got = ::pread(::fileno(file), bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return bytes;
    }

    std::FILE* file = std::tmpfile();
    std::chrono::steady_clock::time_point now{};
    // Declared after file and now so it is built with an open descriptor, and its clock reads the
    // fixture's now each time it is called.
    TerminalProgress progress{::fileno(file), [this] { return now; }, 60};
};

TEST_F(TerminalProgressTest, NothingInTheFirstSecondThenALineAFewTimesASecond) {
    EXPECT_TRUE(progress.report(0, 9, "stats/a.txt"));
    now += 999ms;
    EXPECT_TRUE(progress.report(5, 9, "stats/b.txt"));
    EXPECT_EQ(written(), "");
    now += 1ms;
    progress.report(6, 9, "stats/c.txt");
    const std::string first = "\rquillet-convert: 6 of 9 files, stats/c.txt";
    EXPECT_EQ(written(), first);
    now += 100ms;
    progress.report(7, 9, "stats/d.txt");
    EXPECT_EQ(written(), first);
    now += 50ms;
    progress.report(8, 9, "x");
    // The shorter line covers what the longer one left.
    const std::string second = "\rquillet-convert: 8 of 9 files, x" + std::string(10, ' ');
    EXPECT_EQ(written(), first + second);
    progress.runEnded();
    // runEnded blanks the longest line written: first.size() - 1 spaces, since first's leading
    // "\r" takes no column.
    EXPECT_EQ(written(), first + second + "\r" + std::string(first.size() - 1, ' ') + "\r");
    progress.clear();  // once gone, it stays gone
    // The size is unchanged since runEnded, so clear wrote nothing more.
    EXPECT_EQ(written().size(), first.size() + second.size() + first.size() + 1);
}

TEST_F(TerminalProgressTest, ALongPathIsCutToTheTerminalWithoutSplittingACharacter) {
    TerminalProgress narrow(
        ::fileno(file), [this] { return now; }, 40);
    now += 1s;
    narrow.report(1, 2, "stats/\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4.txt");
    // 39 columns: the 37 of "quillet-convert: 1 of 2 files, stats/" and two characters of two
    // bytes each.
    EXPECT_EQ(written(), "\rquillet-convert: 1 of 2 files, stats/\xc3\xa4\xc3\xa4");
}

TEST(TerminalProgressWantedTest, OnlyATerminal) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(TerminalProgress::wanted(::fileno(file)));
    std::fclose(file);
}

}  // namespace
