#include "main_window/window_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text_files.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// The window's state and its three working buttons, without a toolkit: what both fronts show.
class WindowStateTest : public testing::Test {
protected:
    std::string chooseInputs(const Paths& paths) {
        dialog.choices.push_back(paths);
        return state.browseInputFile();
    }
    void generate(const std::string& outputName) {
        NoProgress progress;
        state.generateOutput(outputName, progress);
    }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    WindowState state{boxes, dialog};
};

TEST_F(WindowStateTest, StartsWithNoSelectionAndSaysSoOnGenerate) {
    EXPECT_TRUE(state.inputFiles().empty());
    EXPECT_EQ(state.inputFolder(), "");
    generate(dir.file("out.csv"));
    EXPECT_EQ(boxes.shown, std::vector{messages::noInputFiles()});
    EXPECT_FALSE(fs::exists(dir.path() / "out.csv"));
}

TEST_F(WindowStateTest, AChoiceReplacesTheWholeSelectionAndGivesTheBoxText) {
    EXPECT_EQ(chooseInputs({dir.file("A.TXT"), dir.file("B.TXT"), dir.file("C.TXT")}),
              "A.TXT B.TXT C.TXT");
    fs::create_directory(dir.file("other"));
    EXPECT_EQ(chooseInputs({dir.file("other/D.TXT")}), "D.TXT");
    EXPECT_EQ(state.inputFiles(), Paths{"D.TXT"});
    EXPECT_EQ(state.inputFolder(), dir.file("other") + "/");
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_TRUE(dialog.shown[1].open);
    EXPECT_EQ(dialog.shown[1].maxFileSize, 25600);
}

TEST_F(WindowStateTest, ACancelledOrFailedChoiceLeavesTheListEmptyAndTheFolderAsItWas) {
    chooseInputs({dir.file("A.TXT"), dir.file("B.TXT")});
    dialog.choices.push_back(std::nullopt);
    try {
        state.browseInputFile();
        ADD_FAILURE() << "a cancel raises the cancel failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), failure_number::kCancelled);
    }
    const std::string folder = folderOf(dir.file("A.TXT"));
    EXPECT_TRUE(state.inputFiles().empty());
    EXPECT_EQ(state.inputFolder(), folder);

    for (const Paths& refused : {Paths(300, dir.file(std::string(100, 'n') + ".txt")),
                                 Paths{dir.file("A.TXT"), dir.file("sub/A.TXT")}}) {
        chooseInputs({dir.file("A.TXT")});
        EXPECT_THROW(chooseInputs(refused), Failure);
        EXPECT_TRUE(state.inputFiles().empty());
        EXPECT_EQ(state.inputFolder(), folder);
    }
}

TEST_F(WindowStateTest, TheOutputButtonGivesTheFullPathAndMovesTheCurrentFolder) {
    fs::create_directory(dir.file("out"));
    dialog.choices.push_back(Paths{dir.file("out/SUMMARY.TXT")});
    EXPECT_EQ(state.browseOutputFile(), dir.file("out/SUMMARY.TXT"));
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_FALSE(dialog.shown[0].open);
    EXPECT_EQ(fs::current_path(), fs::path(nativePath(dir.file("out"))));
}

TEST_F(WindowStateTest, ARunUsesTheSelectionAndABareNameLandsInTheLastChosenFolder) {
    fs::create_directory(dir.file("stats"));
    test::writeFile(dir.file("stats/JOB1.TXT"), "Time of report=t\r\nPages=2\r\n");
    chooseInputs({dir.file("stats/JOB1.TXT")});
    for (int press = 0; press < 2; ++press) {  // a run changes nothing in the state
        generate("bare.csv");
        EXPECT_EQ(test::readFile(dir.file("stats/bare.csv")), "JOB1.TXT,t,2\r\n");
    }
    EXPECT_EQ(state.inputFiles(), Paths{"JOB1.TXT"});
    EXPECT_EQ(boxes.shown.size(), 2u);
}

}  // namespace
