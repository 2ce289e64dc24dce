#include "platform/file_io.h"

#include <utility>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// A handle closes once, wherever it moved to; the one it was moved from is left with none.
TEST(FileHandleTest, AMovedHandleClosesOnceWhereItWent) {
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "a");
    test::writeFile(dir.file("b.txt"), "b");
    FileHandle first = file_io::openForReading(dir.file("a.txt"));
    ASSERT_GE(first.get(), 0);
    const auto handle = first.get();
    FileHandle second(std::move(first));
    EXPECT_EQ(first.get(), -1);  // NOLINT(bugprone-use-after-move): what a move leaves is the point
    EXPECT_EQ(second.get(), handle);
    FileHandle third = file_io::openForReading(dir.file("b.txt"));
    third = std::move(second);  // closes b.txt's handle
    EXPECT_EQ(third.get(), handle);
    char byte = 0;
    EXPECT_EQ(file_io::readSome(third, &byte, 1), 1);
    EXPECT_EQ(byte, 'a');
    EXPECT_TRUE(third.close());
    EXPECT_EQ(third.get(), -1);
    EXPECT_TRUE(third.close()) << "closing no handle is no failure";
}

TEST(FileIoTest, TellsFilesFoldersAndNothing) {
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "12345");
    EXPECT_EQ(file_io::kindAt(dir.file("a.txt")), file_io::FileKind::Regular);
    EXPECT_EQ(file_io::kindAt(test::bytesOf(dir.path())), file_io::FileKind::Folder);
    EXPECT_EQ(file_io::kindAt(dir.file("missing.txt")), std::nullopt);
    const FileHandle file = file_io::openForReading(dir.file("a.txt"));
    const auto status = file_io::statusOf(file);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->kind, file_io::FileKind::Regular);
    EXPECT_EQ(status->size, 5u);
    EXPECT_NE(status->identity, FileIdentity{});
    SKIP_WITHOUT_POSIX("FIFOs");
    ASSERT_TRUE(test::makeFifo(dir.file("fifo")));
    EXPECT_EQ(file_io::kindAt(dir.file("fifo")), file_io::FileKind::Other);
}

}  // namespace
