#include "platform/text_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using namespace std::string_literals;

std::vector<std::string> readAllLines(const std::string& path) {
    FileSystemObject files;
    TextStream in = files.OpenTextFile(path, IOMode::ForReading);
    std::vector<std::string> lines;
    while (!in.AtEndOfStream()) {
        lines.emplace_back(in.ReadLine());
    }
    return lines;
}

struct LinesCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

class ReadLineTest : public testing::TestWithParam<LinesCase> {};

TEST_P(ReadLineTest, SplitsAtEveryLineEndAndKeepsEveryOtherByte) {
    test::TempDir dir;
    test::writeFile(dir.file("in.txt"), GetParam().bytes);
    EXPECT_EQ(readAllLines(dir.file("in.txt")), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadLineTest,
    testing::Values(LinesCase{"Empty", "", {}}, LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                    LinesCase{"LfOnly", "a\nb\n", {"a", "b"}},
                    LinesCase{"CrOnly", "a\rb\r", {"a", "b"}},
                    LinesCase{"NoFinalTerminator", "a\r\nb", {"a", "b"}},
                    LinesCase{"Mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                    LinesCase{"EmptyLines", "\r\n\n\r\r\n", {"", "", "", ""}},
                    LinesCase{"LfCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
                    LinesCase{"OnlyATerminator", "\r\n", {""}},
                    LinesCase{"NulBytes", "a\0b\r\n\0\r\n"s, {"a\0b"s, "\0"s}},
                    LinesCase{"ByteOrderMarkStays", "\xEF\xBB\xBFTime\r\n", {"\xEF\xBB\xBFTime"}},
                    LinesCase{"InvalidUtf8Stays", "\xff\xc3(\x80\r\n", {"\xff\xc3(\x80"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that cross the reader's chunks: a CR LF split across two reads must stay one line end.
TEST(ReadLineTest, LineEndsAcrossChunkBoundaries) {
    test::TempDir dir;
    for (const std::size_t length : {65535u, 65536u, 65534u, 131071u}) {
        for (const std::string end : {"\r\n", "\r", "\n"}) {
            const std::string first(length, 'x');
            test::writeFile(dir.file("in.txt"), first + end + "next" + end + "\r");
            const auto lines = readAllLines(dir.file("in.txt"));
            ASSERT_EQ(lines.size(), 3u) << length << " " << end.size();
            EXPECT_EQ(lines[0], first);
            EXPECT_EQ(lines[1], "next");
            EXPECT_EQ(lines[2], "");
        }
    }
}

TEST(ReadLineTest, AFiftyMegabyteLineArrivesWhole) {
    test::TempDir dir;
    std::string line(50'000'000, 'v');
    line[0] = '=';
    line[line.size() / 2] = '\r';
    test::writeFile(dir.file("big.txt"), line + "\r\nend");
    const auto lines = readAllLines(dir.file("big.txt"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], line.substr(0, line.size() / 2));
    EXPECT_EQ(lines[1].size(), line.size() - line.size() / 2 - 1);
    EXPECT_EQ(lines[2], "end");
}

TEST(ReadLineTest, ManyCrOnlyLinesEachComeOnce) {
    test::TempDir dir;
    std::string bytes;
    for (int i = 0; i < 20000; ++i) {
        bytes += "k=" + std::to_string(i) + "\r";
    }
    test::writeFile(dir.file("cr.txt"), bytes);
    const auto lines = readAllLines(dir.file("cr.txt"));
    ASSERT_EQ(lines.size(), 20000u);
    EXPECT_EQ(lines.front(), "k=0");
    EXPECT_EQ(lines.back(), "k=19999");
}

TEST(FileExistsTest, TrueForAnythingButAFolder) {
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "x");
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const FileSystemObject files;
    EXPECT_TRUE(files.FileExists(dir.file("a.txt")));
    EXPECT_TRUE(files.FileExists(dir.file("fifo")));
    EXPECT_TRUE(files.FileExists("/dev/null"));
    EXPECT_FALSE(files.FileExists(dir.path().string()));
    EXPECT_FALSE(files.FileExists(dir.folder()));
    EXPECT_FALSE(files.FileExists(dir.file("missing.txt")));
    EXPECT_FALSE(files.FileExists(dir.file("a.txt/below")));
    EXPECT_FALSE(files.FileExists(""));
}

TEST(OpenTextFileTest, ReadingTakesRegularFilesOnly) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const FileSystemObject files;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.file("fifo"), "Cannot open input file " + dir.file("fifo") + ": not a regular file"},
        {dir.path().string(),
         "Cannot open input file " + dir.path().string() + ": not a regular file"},
        {"/dev/zero", "Cannot open input file /dev/zero: not a regular file"},
        {dir.file("missing"),
         "Cannot open input file " + dir.file("missing") + ": No such file or directory"},
    };
    for (const auto& [path, description] : cases) {
        try {
            files.OpenTextFile(path, IOMode::ForReading);
            ADD_FAILURE() << path << " opened";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), description);
            EXPECT_NE(failure.number(), 0);
        }
    }
}

TEST(OpenTextFileTest, WritingCreatesOrEmptiesAndEndsLinesWithCrLf) {
    test::TempDir dir;
    const std::string path = dir.file("out.txt");
    test::writeFile(path, "old content that is longer");
    const FileSystemObject files;
    TextStream out = files.OpenTextFile(path, IOMode::ForWriting);
    EXPECT_EQ(test::readFile(path), "");
    out.WriteLine("a,b");
    out.WriteLine("");
    out.WriteLine("\0\xff"s);
    out.Close();
    EXPECT_EQ(test::readFile(path), "a,b\r\n\r\n\0\xff\r\n"s);
}

TEST(OpenTextFileTest, WritingFailuresNameTheFileAndTheReason) {
    test::TempDir dir;
    const FileSystemObject files;
    struct Case {
        std::string path;
        int number;
        std::string description;
    };
    const std::vector<Case> cases = {
        {dir.file("no/out.txt"), 76,
         "Cannot create output file " + dir.file("no/out.txt") + ": No such file or directory"},
        {dir.path().string(), 75,
         "Cannot create output file " + dir.path().string() + ": Is a directory"},
    };
    for (const auto& c : cases) {
        try {
            files.OpenTextFile(c.path, IOMode::ForWriting);
            ADD_FAILURE() << c.path << " opened";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), c.number);
            EXPECT_EQ(failure.description(), c.description);
        }
    }
}

TEST(OpenTextFileTest, AFullDiskIsAFailureAtTheLatestOnClose) {
    const FileSystemObject files;
    TextStream out = files.OpenTextFile("/dev/full", IOMode::ForWriting);
    try {
        out.WriteLine("row");
        out.Close();
        FAIL() << "a write to /dev/full succeeded";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), 61);
        EXPECT_EQ(failure.description(),
                  "Cannot write output file /dev/full: No space left on device");
    }
}

TEST(SameFileTest, SeesThroughLinksAndSpellings) {
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "x");
    test::writeFile(dir.file("b.txt"), "x");
    std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("hard.txt"));
    std::filesystem::create_symlink(dir.file("a.txt"), dir.file("soft.txt"));
    const SameFileTest a(dir.file("a.txt"));
    EXPECT_TRUE(a.matches(dir.folder() + "./a.txt"));
    EXPECT_TRUE(a.matches(dir.file("hard.txt")));
    EXPECT_TRUE(a.matches(dir.file("soft.txt")));
    EXPECT_FALSE(a.matches(dir.file("b.txt")));
    EXPECT_FALSE(a.matches(dir.file("missing.txt")));
    EXPECT_FALSE(SameFileTest(dir.file("missing.txt")).matches(dir.file("missing.txt")));
}

TEST(OpenExistingFileTest, GivesNothingWhereFileExistsIsFalse) {
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "x");
    const FileSystemObject files;
    for (const auto& path : {dir.path().string(), dir.folder(), dir.file("missing.txt"),
                             dir.file("a.txt/below"), std::string()}) {
        EXPECT_FALSE(files.FileExists(path)) << path;
        EXPECT_FALSE(files.OpenExistingFile(path).has_value()) << path;
    }
    EXPECT_TRUE(files.OpenExistingFile(dir.file("a.txt")).has_value());
}

// Run as an unprivileged user: root may read and write any file.
TEST(PermissionsTest, DeniedFilesAreFailuresNumbered70) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root is never denied; CTest runs this as nobody";
    }
    test::TempDir dir;
    test::writeFile(dir.file("locked.txt"), "Time of report=x\r\n");
    std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms::none);
    const FileSystemObject files;
    for (const auto mode : {IOMode::ForReading, IOMode::ForWriting}) {
        try {
            files.OpenTextFile(dir.file("locked.txt"), mode);
            ADD_FAILURE() << "a locked file opened";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), 70);
            EXPECT_TRUE(failure.description().ends_with("locked.txt: Permission denied"))
                << failure.description();
        }
    }
}

}  // namespace
