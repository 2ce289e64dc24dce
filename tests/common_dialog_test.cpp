/*
 * Feeds test::ScriptedDialog a queue of choices and checks how ShowOpen and ShowSave turn each one
 * into FileName, the current directory, or a Failure. Each choice is a list of paths or a cancel
 * (nullopt), and each Show call uses the next one in order. One path becomes FileName whole.
 * Several paths become the folder followed by each bare name after a space, and fileNames turns
 * that back into full paths. A cancel leaves FileName alone unless CancelError is set. A selection
 * over maxFileSize throws before anything changes.
 */
#include "file_choice/common_dialog.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "text_files/text_files.h"

namespace fs = std::filesystem;

namespace {

TEST(CommonDialogTest, FileNameIsThePathOrTheFolderAndTheNames) {
    test::TempDir dir;
    fs::create_directory(dir.file("sub"));
    test::KeepCurrentDirectory keep;
    test::ScriptedDialog dialog;
    // The three Show calls below use these three choices in turn: one path, two paths in the same
    // folder, then two paths in the root folder.
    dialog.choices = {std::vector{dir.file("sub/a.txt")},
                      std::vector{dir.file("sub/a.txt"), dir.file("sub/b c.txt")},
                      std::vector<std::string>{"/x.txt", "/y.txt"}};
    dialog.ShowOpen();
    EXPECT_EQ(dialog.FileName, dir.file("sub/a.txt"));
    // Choosing also makes the chosen file's folder the process's current directory.
    EXPECT_EQ(fs::current_path(), nativePath(dir.file("sub")));
    dialog.ShowOpen();
    // The space inside "b c.txt" makes the joined string ambiguous, so the next check shows that
    // fileNames still gives back both full paths.
    EXPECT_EQ(dialog.FileName, dir.file("sub") + " a.txt b c.txt");
    EXPECT_EQ(dialog.fileNames(), (std::vector{dir.file("sub/a.txt"), dir.file("sub/b c.txt")}));
    dialog.ShowSave();
    EXPECT_EQ(dialog.FileName, "/ x.txt y.txt");  // a root folder keeps its separator
    // With both files in "/", the current directory becomes the root itself.
    EXPECT_EQ(fs::current_path(), fs::current_path().root_path());
}

TEST(CommonDialogTest, ACancelIsAFailureOnlyWhenAskedFor) {
    test::ScriptedDialog dialog;
    dialog.FileName = "before";
    // One cancel for each Show call. The first comes while CancelError is false, so it returns
    // quietly and FileName stays "before".
    dialog.choices = {std::nullopt, std::nullopt};
    EXPECT_NO_THROW(dialog.ShowSave());
    EXPECT_EQ(dialog.FileName, "before");
    dialog.CancelError = true;
    try {
        dialog.ShowOpen();
        FAIL() << "a cancel passed";
    } catch (const Failure& failure) {
        // Once CancelError is set, the same cancel throws a Failure carrying this number.
        EXPECT_EQ(failure.number(), 32755);
    }
}

TEST(CommonDialogTest, AChoiceLongerThanTheLimitIsAFailureAndChangesNothing) {
    test::KeepCurrentDirectory keep;
    const fs::path before = fs::current_path();
    test::ScriptedDialog dialog;
    dialog.maxFileSize = 12;
    // "/tmp/abcdefgh" is 13 characters against a limit of 12, so it is refused; "/tmp/abcdefg" is
    // exactly 12 and passes.
    dialog.choices = {std::vector<std::string>{"/tmp/abcdefgh"},
                      std::vector<std::string>{"/tmp/abcdefg"}};
    EXPECT_THROW(dialog.ShowOpen(), Failure);
    // The refused choice leaves FileName as empty as it started, and the current directory
    // unmoved.
    EXPECT_EQ(dialog.FileName, "");
    EXPECT_EQ(fs::current_path(), before);
    dialog.ShowOpen();  // exactly the limit
    EXPECT_EQ(dialog.FileName, "/tmp/abcdefg");
}

// The limit was made for the classic dialog's short names: each of several names counts as at
// most 12 characters, so that as many files fit as it was made for.
TEST(CommonDialogTest, SeveralNamesCountAsTheirShortFormsAgainstTheLimit) {
    test::KeepCurrentDirectory keep;
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::int16_t limit;
        bool fits;
    };
    const std::string longName(40, 'n');
    const std::vector<std::string> longNames{"/d/" + longName + "1.txt", "/d/b.txt"};
    // "/d" + " " + 12 + " " + "b.txt"
    const std::vector<Case> cases{
        {"a long name counted as 12", longNames, 21, true},
        {"one over the limit", longNames, 20, false},
        {"a short name counted as it is", {"/d/a.txt", "/d/b.txt"}, 14, true},
        {"one path counted whole", {"/d/" + longName + ".txt"}, 46, false},
    };
    // For the short names, "/d a.txt b.txt" is 2 + 1 + 5 + 1 + 5 = 14 and fits at 14. A single
    // path counts whole: 3 + 40 + 4 = 47 characters, one over 46.
    for (const Case& c : cases) {
        test::ScriptedDialog dialog;
        dialog.maxFileSize = c.limit;
        dialog.choices = {c.paths};
        if (c.fits) {
            EXPECT_NO_THROW(dialog.ShowOpen()) << c.name;
        } else {
            EXPECT_THROW(dialog.ShowOpen(), Failure) << c.name;
        }
    }
}

TEST(CommonDialogTest, TheChoiceLimitTakesTheFilesItWasMadeFor) {
    test::KeepCurrentDirectory keep;
    std::vector<std::string> paths;
    paths.reserve(1960);
    // Each name is 30 + 5 + 8 = 43 characters. Counted whole, the selection would be "/srv/stats"
    // plus a space and a name per file: 10 + 1960 × 44 = 86250. With each name counted as 12, it
    // is 10 + 1960 × 13 = 25490, just under 25600.
    for (int i = 0; i < 1960; ++i) {  // 43-character names, as users' real ones
        paths.push_back("/srv/stats/" + std::string(30, 'n') + std::to_string(10000 + i) +
                        ".txt.txt");
    }
    test::ScriptedDialog dialog;
    dialog.maxFileSize = 25600;
    dialog.choices = {paths};
    EXPECT_NO_THROW(dialog.ShowOpen());
    EXPECT_EQ(dialog.fileNames().size(), 1960u);
}

// The save dialog must let a new output be named, whatever the choice's flags say; the open
// dialog gets them all, and Flags itself keeps what the choice set.
TEST(CommonDialogTest, ASaveDialogIsNeverAskedForAnExistingFile) {
    test::ScriptedDialog dialog;
    const std::uint32_t flags = dialog_flags::kFileMustExist | dialog_flags::kOverwritePrompt |
                                dialog_flags::kNoReadOnlyReturn | dialog_flags::kHideReadOnly;
    dialog.Flags = flags;
    dialog.choices = {std::nullopt, std::nullopt};
    dialog.ShowSave();
    dialog.ShowOpen();
    ASSERT_EQ(dialog.shown.size(), 2u);
    // shown[0] is the save dialog, shown first; every flag but kFileMustExist reaches it.
    EXPECT_EQ(dialog.shown[0].givenFlags, flags & ~dialog_flags::kFileMustExist);
    EXPECT_EQ(dialog.shown[1].givenFlags, flags);
    EXPECT_EQ(dialog.Flags, flags);
}

}  // namespace
