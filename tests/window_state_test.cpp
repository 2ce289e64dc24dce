/*
 * Tests WindowState, which holds the chosen input files and their folder and carries out the
 * browse, drop and generate actions through a scripted file dialog and message boxes. chooseInputs
 * queues the dialog's answer and runs browseInputFile, and generate runs generateOutput on a
 * NoProgress sink. The output browse moves the process's current folder, as one test checks, so
 * each test holds a KeepCurrentDirectory member. The last test calls every action from inside a
 * running generation and expects each to return nothing and change nothing.
 */
#include "main_window/window_state.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"
#include "text_files/text_files.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// The window's state and its three working buttons, without a toolkit: what both fronts show.
class WindowStateTest : public testing::Test {
protected:
    // Calls value() on the result, so a browse that answered nullopt would throw
    // bad_optional_access; a refused choice is expected to throw Failure before that point.
    std::string chooseInputs(const Paths& paths) {
        dialog.choices.push_back(paths);
        return state.browseInputFile().value();
    }
    void generate(const std::string& outputName) {
        NoProgress progress;
        state.generateOutput(outputName, progress);
    }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    // Declared after its doubles, so they exist when it is built.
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
    // The box text joins the bare names with single spaces, in the order they were given.
    EXPECT_EQ(chooseInputs({dir.file("A.TXT"), dir.file("B.TXT"), dir.file("C.TXT")}),
              "A.TXT B.TXT C.TXT");
    fs::create_directory(dir.file("other"));
    // A second choice in another folder replaces all three names and moves the folder to other/,
    // with a trailing slash.
    EXPECT_EQ(chooseInputs({dir.file("other/D.TXT")}), "D.TXT");
    EXPECT_EQ(state.inputFiles(), Paths{"D.TXT"});
    EXPECT_EQ(state.inputFolder(), dir.file("other") + "/");
    ASSERT_EQ(dialog.shown.size(), 2u);
    EXPECT_TRUE(dialog.shown[1].open);
    EXPECT_EQ(dialog.shown[1].flags, 4612u);  // existing files only, several, no read-only box
    EXPECT_EQ(dialog.shown[1].filter, "Text (*.txt)|*.txt");
    // The same 25600 appears as the limit in the too-long refusal in the flow tests.
    EXPECT_EQ(dialog.shown[1].maxFileSize, 25600);
}

TEST_F(WindowStateTest, ACancelledOrFailedChoiceLeavesTheListEmptyAndTheFolderAsItWas) {
    chooseInputs({dir.file("A.TXT"), dir.file("B.TXT")});
    // A cancel throws a Failure numbered kCancelled rather than returning nullopt, and it still
    // empties the list.
    dialog.choices.push_back(std::nullopt);
    try {
        state.browseInputFile();
        ADD_FAILURE() << "a cancel raises the cancel failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), failure_number::kCancelled);
    }
    // The folder of the earlier choice survives the cancel, though the list does not.
    const std::string folder = folderOf(dir.file("A.TXT"));
    EXPECT_TRUE(state.inputFiles().empty());
    EXPECT_EQ(state.inputFolder(), folder);
    generate(dir.file("out.csv"));
    EXPECT_EQ(boxes.shown, std::vector{messages::noInputFiles()}) << "a run over the old choice";

    // First, 2000 names of over 100 characters, too long for the dialog; then two files in
    // different folders. Each follows a good choice, so the emptying can be seen.
    for (const Paths& refused : {Paths(2000, dir.file(std::string(100, 'n') + ".txt")),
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
    EXPECT_EQ(state.browseOutputFile().value(), dir.file("out/SUMMARY.TXT"));
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_FALSE(dialog.shown[0].open);
    EXPECT_EQ(dialog.shown[0].flags, 36870u);  // asks to replace, no read-only box, existing
                                               // files only, refuses read-only files
    EXPECT_EQ(dialog.shown[0].filter, "Text (*.txt)|*.txt");
    // The current folder moves to the output's folder, compared in its native form.
    EXPECT_EQ(fs::current_path(), fs::path(nativePath(dir.file("out"))));
}

TEST_F(WindowStateTest, ARunUsesTheSelectionAndABareNameLandsInTheLastChosenFolder) {
    fs::create_directory(dir.file("stats"));
    // Pages=2 adds a third column, so the expected row is JOB1.TXT,t,2.
    test::writeFile(dir.file("stats/JOB1.TXT"), "Time of report=t\r\nPages=2\r\n");
    chooseInputs({dir.file("stats/JOB1.TXT")});
    for (int press = 0; press < 2; ++press) {  // a run changes nothing in the state
        // A bare name with no folder is written into the folder of the last input choice, stats/.
        generate("bare.csv");
        EXPECT_EQ(test::readFile(dir.file("stats/bare.csv")), "JOB1.TXT,t,2\r\n");
    }
    EXPECT_EQ(state.inputFiles(), Paths{"JOB1.TXT"});
    // Two runs, each of which shows one summary message.
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// Dropped files take the dialog's road: the same selection, the same refusal of two folders.
TEST_F(WindowStateTest, DroppedFilesAreTheSelectionTheDialogGivesAndARefusalKeepsTheOld) {
    fs::create_directory(dir.file("sub"));
    for (const char* name : {"A.TXT", "B.TXT", "sub/C.TXT"}) {
        test::writeFile(dir.file(name), "Time of report=t\r\n");
    }
    // Given in B, A order; the later drop of the same list must produce the same box text, files
    // and folder as this dialog choice did.
    const Paths two = {dir.file("B.TXT"), dir.file("A.TXT")};
    const std::string chosenBox = chooseInputs(two);
    const Paths chosen = state.inputFiles();
    const std::string chosenFolder = state.inputFolder();
    // A choice elsewhere in between, so the drop below must replace it in order to match.
    chooseInputs({dir.file("sub/C.TXT")});
    EXPECT_EQ(state.dropInputFiles(two), chosenBox);
    EXPECT_EQ(state.inputFiles(), chosen);
    EXPECT_EQ(state.inputFolder(), chosenFolder);
    EXPECT_EQ(fs::current_path(), dir.path());

    // Files from two folders throw, just as the dialog's choice does, while a folder or a missing
    // file in a drop returns nullopt and shows droppedNotAFile instead.
    EXPECT_THROW(state.dropInputFiles({dir.file("A.TXT"), dir.file("sub/C.TXT")}), Failure);
    EXPECT_EQ(state.dropInputFiles({dir.file("A.TXT"), dir.file("sub")}), std::nullopt);
    EXPECT_EQ(state.dropInputFiles({dir.file("GONE.TXT"), dir.file("A.TXT")}), std::nullopt);
    EXPECT_EQ(boxes.shown, (std::vector{messages::droppedNotAFile(dir.file("sub")),
                                        messages::droppedNotAFile(dir.file("GONE.TXT"))}));
    // None of the three refusals touched the selection made by the first successful drop.
    EXPECT_EQ(state.inputFiles(), chosen);
    EXPECT_EQ(state.inputFolder(), chosenFolder);
}

TEST_F(WindowStateTest, TheOutputBoxTakesOneDroppedFileByItsFullPath) {
    test::writeFile(dir.file("out.csv"), "");
    EXPECT_EQ(state.dropOutputFile({dir.file("out.csv")}), dir.file("out.csv"));
    // Two names are refused as several outputs, even when both are the same file; a folder is
    // refused as not a file; an empty drop is refused with no message, since only two messages
    // follow.
    EXPECT_EQ(state.dropOutputFile({dir.file("out.csv"), dir.file("out.csv")}), std::nullopt);
    EXPECT_EQ(state.dropOutputFile({test::bytesOf(dir.path())}), std::nullopt);
    EXPECT_EQ(state.dropOutputFile({}), std::nullopt);
    EXPECT_EQ(boxes.shown, (std::vector{messages::droppedSeveralOutputs(2),
                                        messages::droppedNotAFile(test::bytesOf(dir.path()))}));
}

// The run's windows take events, and a screen reader's press or a drop may come among them:
// each action then does nothing, and the run goes on over the selection it started with.
TEST_F(WindowStateTest, EveryActionWhileARunWorksChangesNothing) {
    for (const char* name : {"A.TXT", "B.TXT"}) {
        test::writeFile(dir.file(name), std::string("Time of report=") + name + "\r\n");
    }
    const std::string dropped = dir.file("B.TXT");
    std::vector<std::optional<std::string>> answers;
    test::RecordingProgress progress;
    // Two input files give two reports, each adding four answers, so the check below expects eight
    // nullopts.
    progress.act = [&](int /*done*/) {
        answers.push_back(state.dropInputFiles({dropped}));
        answers.push_back(state.dropOutputFile({dropped}));
        answers.push_back(state.browseInputFile());
        answers.push_back(state.browseOutputFile());
        NoProgress inner;
        // A nested run aimed at B.TXT, which is an input, must write nothing; the check on B.TXT's
        // contents below would catch it.
        state.generateOutput(dropped, inner);
        return true;
    };
    chooseInputs({dir.file("A.TXT"), dir.file("B.TXT")});
    // Queued so that a browse inside the run would have something to return; dialog.shown staying
    // at one shows that none was opened.
    dialog.choices.push_back(Paths{dir.file("B.TXT")});  // what a browse in the run would choose
    state.generateOutput(dir.file("out.csv"), progress);
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>(8, std::nullopt)));
    EXPECT_EQ(boxes.shown.size(), 1u) << "only the run's summary";
    EXPECT_EQ(dialog.shown.size(), 1u) << "a file dialog came up during the run";
    EXPECT_EQ(state.inputFiles(), (Paths{"A.TXT", "B.TXT"}));
    EXPECT_EQ(test::readFile(dir.file("out.csv")), "A.TXT,A.TXT\r\nB.TXT,B.TXT\r\n");
    EXPECT_EQ(test::readFile(dir.file("B.TXT")), "Time of report=B.TXT\r\n")
        << "a second run inside the first wrote over an input";
    // After the run the same drop is accepted, so the earlier refusals came from the run alone.
    EXPECT_EQ(state.dropInputFiles({dir.file("B.TXT")}), "B.TXT");
}

}  // namespace
