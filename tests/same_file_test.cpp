#include "system/same_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "system/output_file.h"
#include "test_support.h"

namespace {

TEST(SameFileMatcherTest, SeesThroughLinksAndSpellings) {
    SKIP_WITHOUT_POSIX("symbolic links need a privilege on Windows");
    test::TempDir dir;
    test::writeFile(dir.file("a.txt"), "x");
    test::writeFile(dir.file("b.txt"), "x");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_hard_link(dir.file("a.txt"), dir.file("hard.txt"));
    std::filesystem::create_symlink(dir.file("a.txt"), dir.file("soft.txt"));
    const SameFileMatcher a(dir.file("a.txt"), dir.folder());
    for (const char* name :
         {"a.txt", "./a.txt", "/a.txt", "sub/../a.txt", "hard.txt", "soft.txt"}) {
        EXPECT_TRUE(a.matches(name)) << name;
    }
    for (const char* name : {"b.txt", "missing.txt", "", "sub"}) {
        EXPECT_FALSE(a.matches(name)) << name;
    }
    // The folder is put in front as it is, also when it is not a whole folder name.
    EXPECT_TRUE(SameFileMatcher(dir.file("a.txt"), dir.file("sub/../")).matches("a.txt"));
    EXPECT_TRUE(SameFileMatcher(dir.file("a.txt"), dir.folder() + "a.").matches("txt"));
    EXPECT_FALSE(SameFileMatcher(dir.file("missing.txt"), dir.folder()).matches("missing.txt"));
}

// Between the output's open and the check of the names, its path may come to lead to another
// file: the names are checked against the file opened, which is the one that would be emptied.
TEST(SameFileMatcherTest, TheOutputOpenedIsMatchedWhereverItsPathLeadsNow) {
    test::TempDir dir;
    test::writeFile(dir.file("opened.csv"), "x");
    test::writeFile(dir.file("now.csv"), "y");
    const OutputFile opened = OutputFile::open(dir.file("opened.csv"));
    const SameFileMatcher output(dir.file("now.csv"), dir.folder(), opened.identity());
    EXPECT_TRUE(output.matches("opened.csv"));
    EXPECT_FALSE(output.matches("now.csv"));
}

// Many names take the path of one listing of the folder: it must refuse what a lookup of each
// name would.
TEST(SameFileMatcherTest, ManyNamesSeeTheSameAsOneLookupEach) {
    SKIP_WITHOUT_POSIX("symbolic links need a privilege on Windows");
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("in"));
    std::filesystem::create_directory(dir.file("out"));
    const std::string output = dir.file("out/rows.csv");
    test::writeFile(output, "rows");
    std::vector<std::string> plain;
    for (int i = 0; i < 100; ++i) {
        plain.push_back("job" + std::to_string(i) + ".txt");
        test::writeFile(dir.file("in/" + plain.back()), "x");
    }
    std::filesystem::create_symlink(output, dir.file("in/link.txt"));
    std::filesystem::create_directory_symlink(dir.file("out"), dir.file("in/to-out"));
    const std::string folder = dir.file("in") + "/";
    const auto with = [&](const std::string& name) {
        auto names = plain;
        names.insert(names.begin() + 50, name);
        return names;
    };
    const SameFileMatcher test(output, folder);
    EXPECT_FALSE(test.matchesAny(plain));
    EXPECT_FALSE(test.matchesAny(with("missing.txt")));
    for (const char* name : {"link.txt", "to-out/rows.csv", "../out/rows.csv", "./link.txt"}) {
        EXPECT_TRUE(test.matchesAny(with(name))) << name;
    }
    // A second link of the output, or the output in the inputs' own folder.
    std::filesystem::create_hard_link(output, dir.file("in/hard.txt"));
    EXPECT_TRUE(SameFileMatcher(output, folder).matchesAny(with("hard.txt")));
    test::writeFile(dir.file("in/rows.csv"), "rows");
    EXPECT_TRUE(SameFileMatcher(dir.file("in/rows.csv"), folder).matchesAny(with("rows.csv")));
    EXPECT_FALSE(SameFileMatcher(dir.file("in/rows.csv"), folder).matchesAny(plain));
}

TEST(SameFileMatcherTest, ABareFolderIsTheCurrentDirectory) {
    test::TempDir dir;
    test::KeepCurrentDirectory keep;
    test::writeFile(dir.file("a.txt"), "x");
    std::filesystem::current_path(dir.path());
    EXPECT_TRUE(SameFileMatcher("a.txt", "").matches("a.txt"));
    EXPECT_TRUE(SameFileMatcher(dir.file("a.txt"), "").matches("a.txt"));
    EXPECT_TRUE(SameFileMatcher("a.txt", "").matches(dir.file("a.txt")));
}

#ifdef _WIN32
// The folders a Windows dialog gives, with backslashes, and a name outside every ANSI code page.
TEST(SameFileMatcherTest, BackslashFoldersAndWideNamesMatch) {
    test::TempDir dir;
    const std::string folder = test::bytesOf(dir.path()) + "\\";
    const std::string name = "\xce\xa9mega \xe6\x97\xa5\xe6\x9c\xac.TXT";  // Greek, Japanese
    test::writeFile(folder + name, "k=v\r\n");
    EXPECT_TRUE(SameFileMatcher(dir.file(name), folder).matches(name));
}
#endif

}  // namespace
