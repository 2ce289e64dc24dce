#include "system/file_io.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "test_support.h"

namespace {

// A handle closes once, wherever it moved to; the one it was moved from is left with none.
TEST(FileHandleTest, AMovedHandleClosesOnceWhereItWent) {
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "a");
    test::writeFile(dir.file("b.txt"), "b");
    FileHandle first = file_io::openForReading(dir.file("a.txt"));
    ASSERT_TRUE(first);
    const auto handle = first.get();
    FileHandle second(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_EQ(second.get(), handle);
    FileHandle third = file_io::openForReading(dir.file("b.txt"));
    third = std::move(second);  // closes b.txt's handle
    EXPECT_EQ(third.get(), handle);
    char byte = 0;
    const auto got = file_io::readSome(third, &byte, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 1u);
    EXPECT_EQ(byte, 'a');
    EXPECT_EQ(third.close(), std::nullopt);
    EXPECT_FALSE(third);
    EXPECT_EQ(third.close(), std::nullopt) << "closing no handle is no failure";
}

// The error goes from the open that failed to the failure as a value: its words as the user
// reads them, and the numbers an input and an output are reported with.
TEST(SystemErrorTest, AFailedOpenCarriesItsWordsAndNumbersToTheFailure) {
    test::TempDir dir;
    const std::string path = dir.file("missing.txt");
    const auto opened = file_io::tryOpenForReading(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, "No such file or directory");
    EXPECT_TRUE(file_io::isMissing(opened.error(), path));
    EXPECT_EQ(file_io::openFailureNumber(opened.error(), true), failure_number::kFileNotFound);
    EXPECT_EQ(file_io::openFailureNumber(opened.error(), false), failure_number::kPathNotFound);
}

TEST(FileIoTest, TellsFilesFoldersAndNothing) {
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "12345");
    EXPECT_EQ(file_io::kindAt(dir.file("a.txt")), file_io::FileKind::Regular);
    EXPECT_EQ(file_io::kindAt(test::bytesOf(dir.path())), file_io::FileKind::Folder);
    EXPECT_EQ(file_io::kindAt(dir.file("missing.txt")), std::nullopt);
    const FileHandle file = file_io::openForReading(dir.file("a.txt"));
    const auto status = file_io::statusOf(file);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, file_io::FileKind::Regular);
    EXPECT_EQ(status->size, 5u);
    EXPECT_NE(status->identity, FileIdentity{});
    SKIP_WITHOUT_POSIX("FIFOs");
    ASSERT_TRUE(test::makeFifo(dir.file("fifo")));
    EXPECT_EQ(file_io::kindAt(dir.file("fifo")), file_io::FileKind::Other);
}

// Every byte of a name reaches the row as it is where names are the system's bytes already.
TEST(SystemCodePageTest, ElsewhereANameKeepsItsBytes) {
    SKIP_WITHOUT_POSIX("names in the system's own bytes");
    for (const std::string name :
         {"JOB1.TXT", "r\xc3\xa9sum\xc3\xa9.txt", "\xe9\x80\xff.txt", ""}) {
        EXPECT_EQ(inSystemCodePage(name), name);
    }
}

#ifdef _WIN32
struct CodePageCase {
    const char* name;
    std::string utf8;
    unsigned codePage;
    std::string bytes;
};

class CodePageTest : public testing::TestWithParam<CodePageCase> {};

TEST_P(CodePageTest, ANameBecomesTheCodePagesBytesAndWhatItLacksAQuestionMark) {
    EXPECT_EQ(inCodePage(GetParam().utf8, GetParam().codePage), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CodePageTest,
    testing::Values(CodePageCase{"AsciiAsItIs", "JOB1.TXT", 1252, "JOB1.TXT"},
                    CodePageCase{"AnAccentInTheWesternPage", "\xc3\xa9.txt", 1252, "\xe9.txt"},
                    CodePageCase{"TheEuroSignInTheWesternPage", "\xe2\x82\xac", 1252, "\x80"},
                    CodePageCase{"AGreekLetterTheWesternPageLacks", "\xce\xa9.TXT", 1252, "?.TXT"},
                    // Best fit would give "o", a name the user never chose.
                    CodePageCase{"NoLookAlikeForWhatItLacks", "\xc5\x91", 1252, "?"},
                    CodePageCase{"TheSameLetterInTheCentralEuropeanPage", "\xc5\x91", 1250, "\xf5"},
                    CodePageCase{"AJapaneseNameInItsDoubleBytePage", "\xe6\x97\xa5.txt", 932,
                                 "\x93\xfa.txt"},
                    CodePageCase{"AUtf8PageKeepsTheName", "\xce\xa9.TXT", CP_UTF8, "\xce\xa9.TXT"},
                    CodePageCase{"NothingIsNothing", "", 1252, ""}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
