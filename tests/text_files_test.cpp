#include "text_files/text_files.h"

#ifdef _WIN32
#include <windows.h>

#include "system/utf16_win32.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using namespace std::string_literals;

// Every line of a file.
std::vector<std::string> readAllLines(const std::string& path,
                                      std::size_t readChunk = ReadBuffer::kSize) {
    const FileSystemObject files;
    ReadBuffer buffer(readChunk);
    auto in = files.OpenTextFile(path, buffer);
    EXPECT_TRUE(in.has_value()) << path;
    std::vector<std::string> lines;
    while (in && !in->AtEndOfStream()) {
        lines.emplace_back(in->ReadLine());
    }
    return lines;
}

std::string failureOf(const std::function<void()>& act) {
    try {
        act();
    } catch (const Failure& failure) {
        return failure.description() + " #" + std::to_string(failure.number());
    }
    return "no failure";
}

void writeRow(OutputTextStream& out, std::string_view row) {
    out.WriteLine(row);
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
                    LinesCase{"InvalidUtf8Stays", "\xff\xc3(\x80\r\n", {"\xff\xc3(\x80"}},
                    // The "=" of the next line is not this line's.
                    LinesCase{"EqualsOnlyInTheNextLine",
                              "0123456789abc\r\n=x\r\nno equals here, long enough\n==",
                              {"0123456789abc", "=x", "no equals here, long enough", "=="}},
                    LinesCase{"EqualsFarIntoALongLine",
                              std::string(40, 'k') + "=" + std::string(40, 'v') + "=\n",
                              {std::string(40, 'k') + "=" + std::string(40, 'v') + "="}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoundaryCase {
    const char* name;
    std::size_t readChunk;  // what one read asks for, at the real buffer size
    std::size_t length;     // of the first line, whose last byte is "="
    std::string end;
};

class ChunkBoundaryTest : public testing::TestWithParam<BoundaryCase> {};

// A line end split across two reads or two blocks must stay one line end, and a line's first "="
// must be found on either side of the split.
TEST_P(ChunkBoundaryTest, LineEndsAcrossReadsStayWhole) {
    test::TempDir dir;
    const std::string first = std::string(GetParam().length - 1, 'x') + "=";
    const std::string& end = GetParam().end;
    test::writeFile(dir.file("in.txt"), first + end + "=next" + end + "\r");
    EXPECT_EQ(readAllLines(dir.file("in.txt"), GetParam().readChunk),
              (std::vector<std::string>{first, "=next", ""}));
}

constexpr std::size_t kChunk = 4096;
constexpr std::size_t kBuffer = ReadBuffer::kSize;

INSTANTIATE_TEST_SUITE_P(
    Reads, ChunkBoundaryTest,
    testing::Values(
        // The line end as the last byte of a read, the first, or both sides of it.
        BoundaryCase{"CrLfAcross", kChunk, kChunk - 1, "\r\n"},
        BoundaryCase{"CrLfAfterAFullChunk", kChunk, kChunk, "\r\n"},
        BoundaryCase{"CrLfJustInside", kChunk, kChunk - 2, "\r\n"},
        BoundaryCase{"CrLfAfterTwoChunks", kChunk, 2 * kChunk - 1, "\r\n"},
        BoundaryCase{"LoneCrAtTheChunkEnd", kChunk, kChunk - 1, "\r"},
        BoundaryCase{"LoneCrAfterAFullChunk", kChunk, kChunk, "\r"},
        BoundaryCase{"LfAtTheChunkEnd", kChunk, kChunk - 1, "\n"},
        // "=" as the last byte of one read and the first byte of the next.
        BoundaryCase{"EqualsLastInARead", kChunk, kChunk, "\n"},
        BoundaryCase{"EqualsFirstInARead", kChunk, kChunk + 1, "\r\n"},
        // The buffer full to its last byte: the line's end is past it, so it grows.
        BoundaryCase{"CrLfAcrossTheBufferEnd", kBuffer, kBuffer - 1, "\r\n"},
        BoundaryCase{"LoneCrAtTheBufferEnd", kBuffer, kBuffer - 1, "\r"},
        BoundaryCase{"LfJustPastTheBuffer", kBuffer, kBuffer, "\n"},
        // Line ends at the edges of a 64-byte block, within one read and across reads.
        BoundaryCase{"LfLastInABlock", kBuffer, 63, "\n"},
        BoundaryCase{"LfFirstInABlock", kBuffer, 64, "\n"},
        BoundaryCase{"CrLfAcrossBlocks", kBuffer, 63, "\r\n"},
        BoundaryCase{"CrLfAcrossBlocksAndReads", 64, 63, "\r\n"},
        BoundaryCase{"LoneCrAtABlockAndReadEnd", 64, 63, "\r"},
        BoundaryCase{"OneByteReads", 1, 5, "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads that end nowhere near a block's edge, and a line that outgrows the buffer while its "="
// and its CR LF are still to come.
TEST(ChunkBoundaryTest, ALineLongerThanTheBufferGrowsItAcrossSmallReads) {
    test::TempDir dir;
    std::string line(kBuffer + 1000, 'v');
    line[kBuffer + 10] = '=';
    test::writeFile(dir.file("long.txt"), "short\r" + line + "\r\nend\r");
    EXPECT_EQ(readAllLines(dir.file("long.txt"), 4093),
              (std::vector<std::string>{"short", line, "end"}));
}

TEST(ReadLineTest, AFiftyMegabyteLineArrivesWhole) {
    test::TempDir dir;
    std::string line(50'000'000, 'v');  // NOLINT(bugprone-string-constructor): the point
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

// A folder, a missing file and a FIFO are told apart: the first two are not there, the third
// is there but is no file to read, and never blocks.
TEST(OpenTextFileTest, TellsFilesFromFoldersMissingFilesAndDevices) {
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "x");
    const FileSystemObject files;
    ReadBuffer buffer;
    for (const auto& path : {test::bytesOf(dir.path()), dir.folder(), dir.file("missing.txt"),
                             dir.file("a.txt/below"), std::string()}) {
        EXPECT_FALSE(files.OpenTextFile(path, buffer).has_value()) << path;
    }
    EXPECT_TRUE(files.OpenTextFile(dir.file("a.txt"), buffer).has_value());
    SKIP_WITHOUT_POSIX("FIFOs and devices");
    ASSERT_TRUE(test::makeFifo(dir.file("fifo")));
    for (const std::string& path : {dir.file("fifo"), "/dev/zero"s}) {
        EXPECT_EQ(failureOf([&] { files.OpenTextFile(path, buffer); }),
                  "Cannot open input file " + path + ": not a regular file #75");
    }
}

// An existing output changes only as the stream closes: until then it holds what it held.
TEST(CreateOutputTest, ReplacesTheOutputAtCloseAndEndsRowsWithCrLf) {
    test::TempDir dir;
    const std::string path = dir.file("out.txt");
    test::writeFile(path, "old content that is longer");
    const FileSystemObject files;
    OutputTextStream out = files.createOutput(path);
    EXPECT_EQ(test::readFile(path), "old content that is longer");
    out.WriteLine("a,b");
    out.WriteLine("\0\xff"s);
    out.close();
    EXPECT_EQ(test::readFile(path), "a,b\r\n\0\xff\r\n"s);
}

// A line built in place reaches the file only once WriteLine has ended it: a dropped line, or
// one still open when the stream goes, leaves nothing, however large it grew; an empty text
// ends the line built so far, or writes an empty line.
TEST(CreateOutputTest, OnlyLinesThatWriteLineEndedReachTheFile) {
    test::TempDir dir;
    const FileSystemObject files;
    const std::string big(200'000, 'b');
    {
        OutputTextStream out = files.createOutput(dir.file("out.txt"));
        out.append("kept");
        out.WriteLine({});
        out.append(big);
        out.dropLine();
        out.WriteLine({});
        out.append("also kept,");
        out.WriteLine(big);
        out.append("open when the stream goes");
        out.append(big);
    }
    EXPECT_EQ(test::readFile(dir.file("out.txt")), "kept\r\n\r\nalso kept," + big + "\r\n");
}

struct WriteFailureCase {
    const char* name;
    std::function<std::string(const test::TempDir&)> path;
    std::string report;  // with the path in place of %
};

class WriteFailureTest : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailureTest, NamesTheFileTheReasonAndTheNumber) {
    test::TempDir dir;
    const std::string path = GetParam().path(dir);
    std::string report = GetParam().report;
    report.replace(report.find('%'), 1, path);
    EXPECT_EQ(failureOf([&] {
                  OutputTextStream out = FileSystemObject().createOutput(path);
                  writeRow(out, "row");
                  out.close();
              }),
              report);
}

#ifdef _WIN32
// The output's failures in the system's words, with its number.
std::string systemWords(DWORD error) {
    return systemTextOf(error) + " (system error " + std::to_string(error) + ")";
}
#endif

const std::vector<WriteFailureCase> kWriteFailures = {
    {"MissingFolder", [](const auto& d) { return d.file("no/out.txt"); },
#ifdef _WIN32
     "Cannot create output file %: " + systemWords(ERROR_PATH_NOT_FOUND) + " #76"},
#else
     "Cannot create output file %: No such file or directory #76"},
#endif
    {"AFolder", [](const auto& d) { return test::bytesOf(d.path()); },
     "Cannot create output file %: Is a directory #75"},
#ifndef _WIN32
    {"FullDisk", [](const auto&) { return "/dev/full"s; },
     "Cannot write output file %: No space left on device #61"},
    // Opening a FIFO for writing waits for a reader; the output must not.
    {"AFifoWithoutAReader",
     [](const auto& d) {
         test::makeFifo(d.file("fifo"));
         return d.file("fifo");
     },
     "Cannot create output file %: No such device or address #75"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Outputs, WriteFailureTest, testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32  // devices, FIFOs and signals
TEST(CreateOutputTest, DevNullTakesRows) {
    OutputTextStream out = FileSystemObject().createOutput("/dev/null");
    writeRow(out, "row");
    EXPECT_NO_THROW(out.close());
}

TEST(CreateOutputTest, AFifoWithAReaderGetsTheRows) {
    test::TempDir dir;
    ASSERT_EQ(test::makeFifo(dir.file("fifo")), true);
    const FileHandle reader(::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader);
    OutputTextStream out = FileSystemObject().createOutput(dir.file("fifo"));
    writeRow(out, "a row");
    out.close();
    char got[16] = {};
    EXPECT_EQ(::read(reader.get(), got, sizeof got), 7);
    EXPECT_EQ(std::string(got), "a row\r\n");
}

// Without ignoreWriteSignals, each of these ends the process by signal, without a word.
TEST(CreateOutputTest, AGoneReaderAndAFileSizeLimitAreFailures) {
    ignoreWriteSignals();
    test::TempDir dir;
    ASSERT_EQ(test::makeFifo(dir.file("fifo")), true);
    FileHandle reader(::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK));
    OutputTextStream toPipe = FileSystemObject().createOutput(dir.file("fifo"));
    reader.reset();
    EXPECT_EQ(failureOf([&] {
                  writeRow(toPipe, "row");
                  toPipe.close();
              }),
              "Cannot write output file " + dir.file("fifo") + ": Broken pipe #57");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    tiny.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const std::string report = failureOf([&] {
        OutputTextStream out = FileSystemObject().createOutput(dir.file("out.txt"));
        writeRow(out, "a row longer than the limit");
        out.close();
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(report, "Cannot write output file " + dir.file("out.txt") + ": File too large #61");
}

#endif

// Run as an unprivileged user: root may read and write any file.
#ifndef _WIN32  // Windows has no mode bits to lock with; its read-only output is tested below
TEST(PermissionsTest, ALockedFileIsAFailureButAFileBehindALockedFolderIsNotThere) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root is never denied; CTest runs this as nobody";
    }
    test::TempDir dir;
    test::writeFile(dir.file("locked.txt"), "Time of report=x\r\n");
    std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms::none);
    std::filesystem::create_directory(dir.file("closed"));
    test::writeFile(dir.file("closed/inside.txt"), "Time of report=x\r\n");
    std::filesystem::permissions(dir.file("closed"), std::filesystem::perms::none);
    const FileSystemObject files;
    ReadBuffer buffer;
    EXPECT_EQ(failureOf([&] { files.OpenTextFile(dir.file("locked.txt"), buffer); }),
              "Cannot open input file " + dir.file("locked.txt") + ": Permission denied #70");
    EXPECT_EQ(failureOf([&] { files.createOutput(dir.file("locked.txt")); }),
              "Cannot create output file " + dir.file("locked.txt") + ": Permission denied #70");
    EXPECT_FALSE(files.OpenTextFile(dir.file("closed/inside.txt"), buffer).has_value());
}

#endif

#ifdef _WIN32
// The folders a Windows dialog gives, with backslashes, and a name outside every ANSI code page.
TEST(WindowsNamesTest, BackslashFoldersAndWideNamesOpen) {
    test::TempDir dir;
    const std::string folder = test::bytesOf(dir.path()) + "\\";
    const std::string name = "\xce\xa9mega \xe6\x97\xa5\xe6\x9c\xac.TXT";  // Greek, Japanese
    test::writeFile(folder + name, "k=v\r\n");
    ReadBuffer buffer;
    auto in = FileSystemObject().OpenTextFile(folder + name, buffer);
    ASSERT_TRUE(in.has_value());
    EXPECT_EQ(in->ReadLine(), "k=v");
}

// A file a spreadsheet holds open: numbered 70 as before, in the system's words rather than the
// runtime's "Permission denied", whether it is read or written; the output's with the number.
TEST(WindowsNamesTest, AFileHeldOpenByAnotherProgramIsToldInTheSystemsWords) {
    test::TempDir dir;
    const std::string path = dir.file("held.csv");
    test::writeFile(path, "Time of report=t\r\n");
    FileHandle held(::CreateFileW(nativePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    ReadBuffer buffer;
    const std::string read = failureOf([&] { FileSystemObject().OpenTextFile(path, buffer); });
    const std::string written = failureOf([&] { FileSystemObject().createOutput(path); });
    held.reset();
    EXPECT_EQ(read, "Cannot open input file " + path + ": " +
                        systemTextOf(ERROR_SHARING_VIOLATION) + " #70");
    EXPECT_EQ(written, "Cannot create output file " + path + ": " +
                           systemWords(ERROR_SHARING_VIOLATION) + " #70");
    EXPECT_EQ(test::readFile(path), "Time of report=t\r\n");
}

TEST(WindowsNamesTest, AReadOnlyOutputIsAFailureNumbered70) {
    test::TempDir dir;
    test::writeFile(dir.file("locked.txt"), "keep");
    std::filesystem::permissions(nativePath(dir.file("locked.txt")),
                                 std::filesystem::perms::owner_read);
    EXPECT_EQ(failureOf([&] { FileSystemObject().createOutput(dir.file("locked.txt")); }),
              "Cannot create output file " + dir.file("locked.txt") + ": " +
                  systemWords(ERROR_ACCESS_DENIED) + " #70");
    EXPECT_EQ(test::readFile(dir.file("locked.txt")), "keep");
    std::filesystem::permissions(nativePath(dir.file("locked.txt")),
                                 std::filesystem::perms::owner_all);
}
#endif

}  // namespace
