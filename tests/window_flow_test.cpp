/*
 * Tests WindowFlow, which carries out form actions and file drops against its window state and a
 * WindowView, using a recording view and scripted message boxes and file dialog in place of a
 * toolkit. Each test queues the dialog's answers in dialog.choices before the action that uses
 * them. It then checks the view's boxes, the messages reported and the files written. whileBusy
 * runs the work at once on a recording progress sink, so generation finishes inside perform.
 */
#include "main_window/window_flow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"
#include "text_files/text_files.h"

namespace {

// A window of no toolkit: what the flow sets in it and asks of it.
class RecordingView : public WindowView {
public:
    void setInputText(const std::string& text) override { inputText = text; }
    void setOutputText(const std::string& text) override { outputBox = text; }
    // Reads back whatever the flow or the test last put in the box, so a test can seed the output
    // box that the flow then uses.
    std::string outputText() const override { return outputBox; }
    // Runs the work at once on the recording sink and counts the call, so a test can see that
    // generation went through the busy window exactly once.
    void whileBusy(const std::function<void(ProgressSink&)>& run) override {
        ++busy;
        run(progress);
    }
    void exitProgram() override { exited = true; }

    std::string inputText;
    std::string outputBox;
    int busy = 0;
    bool exited = false;
    test::RecordingProgress progress;
};

// The one flow both fronts call: each front's tests check only that its buttons reach it.
class WindowFlowTest : public testing::Test {
protected:
    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    RecordingView view;
    // Declared last, so the members it is built from already exist when it is constructed.
    WindowFlow flow{boxes, dialog, view};
};

TEST_F(WindowFlowTest, EachButtonSetsItsBoxAndGenerateRunsOnTheOutputBoxUnderTheBusyWindow) {
    test::writeFile(dir.file("JOB1.TXT"), "Time of report=t\r\n");
    dialog.choices.push_back(std::vector{dir.file("JOB1.TXT")});
    flow.perform(form::Action::BrowseInputFile);
    // The input box shows bare names without their folder, while the output box below shows the
    // full path.
    EXPECT_EQ(view.inputText, "JOB1.TXT");
    dialog.choices.push_back(std::vector{dir.file("out.csv")});
    flow.perform(form::Action::BrowseOutputFile);
    EXPECT_EQ(view.outputText(), dir.file("out.csv"));
    flow.perform(form::Action::GenerateOutput);
    EXPECT_EQ(view.busy, 1);
    // With one input file, the progress sink receives exactly one report.
    EXPECT_EQ(view.progress.told.size(), 1u);
    // The row pairs the file's name with its Time of report value, t.
    EXPECT_EQ(test::readFile(dir.file("out.csv")), "JOB1.TXT,t\r\n");
    EXPECT_FALSE(view.exited);
    flow.perform(form::Action::ExitProgram);
    EXPECT_TRUE(view.exited);
}

TEST_F(WindowFlowTest, ACancelledChoiceOrARefusedDropLeavesTheBoxesAsTheyWere) {
    view.inputText = "before";
    view.outputBox = "typed.csv";
    // nullopt stands for a cancelled dialog; a cancel must leave both boxes alone and show no
    // message.
    dialog.choices.push_back(std::nullopt);
    flow.perform(form::Action::BrowseInputFile);
    dialog.choices.push_back(std::nullopt);
    flow.perform(form::Action::BrowseOutputFile);
    // Two files dropped on the output box are refused, which gives the first of the two messages
    // counted below.
    flow.drop({dir.file("a"), dir.file("b")}, DropTarget::Output);
    std::filesystem::create_directory(dir.file("sub"));
    test::writeFile(dir.file("A.TXT"), "x");
    test::writeFile(dir.file("sub/C.TXT"), "x");
    // The second file lies in a subfolder, so this drop is refused for spanning two folders and
    // gives the second message.
    const std::string other = test::bytesOf(dir.path() / "sub" / "C.TXT");
    flow.drop({dir.file("A.TXT"), other}, DropTarget::Input);
    EXPECT_EQ(view.inputText, "before");
    EXPECT_EQ(view.outputText(), "typed.csv");
    ASSERT_EQ(boxes.shown.size(), 2u) << "each refused drop says why; a cancel says nothing";
    EXPECT_EQ(boxes.shown[1].text, "The chosen files are not all in one folder: " + other +
                                       " is not in " + folderOf(dir.file("A.TXT")) +
                                       ". Choose files from one folder only.\r\nError number = "
                                       "20477");
}

// The dialog's refusals reach the user in the handler's report; the box keeps the names it
// showed, though no selection is left behind them.
TEST_F(WindowFlowTest, AChoiceTheDialogRefusesIsReportedAndEmptiesOnlyTheSelection) {
    struct Refusal {
        const char* name;
        std::vector<std::string> paths;
        std::string report;
    };
    // Two thousand names of more than 90 characters each, enough to overflow what the dialog can
    // return.
    constexpr std::size_t kMany = 2000;
    std::vector<std::string> many;
    many.reserve(kMany);
    for (std::size_t i = 0; i < kMany; ++i) {
        many.push_back(dir.file(std::string(90, 'n') + std::to_string(i) + ".txt"));
    }
    // As the dialog gives it: the folder, then each name in its short form of 12 characters.
    const std::size_t length = test::bytesOf(dir.path()).size() + kMany * (1 + 12);
    // A name typed with a folder of its own comes back so; on Windows with a backslash.
    const std::string other = test::bytesOf(dir.path() / "sub" / "x.txt");
    const std::string folder = folderOf(dir.file("A.TXT"));
    // With 2000 names at 13 characters each (one separator plus 12), the count is the folder's
    // length plus 26000, already past the 25600 that fit.
    const std::vector<Refusal> refusals = {
        {"TooLongForTheDialog", many,
         "The names of the chosen files are too long: " + std::to_string(length) +
             " characters, each name counted as at most 12, where 25600 fit. Choose fewer "
             "files.\r\nError number = 20476"},
        {"FromTwoFolders",
         {dir.file("A.TXT"), other},
         "The chosen files are not all in one folder: " + other + " is not in " + folder +
             ". Choose files from one folder only.\r\nError number = 20477"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        boxes.shown.clear();
        // A good choice comes first, so the refusal can be seen to empty a selection that existed.
        dialog.choices.push_back(std::vector{dir.file("A.TXT")});
        flow.perform(form::Action::BrowseInputFile);
        dialog.choices.push_back(refusal.paths);
        flow.perform(form::Action::BrowseInputFile);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, refusal.report);
        EXPECT_EQ(view.inputText, "A.TXT");
        EXPECT_TRUE(flow.state().inputFiles().empty());
        EXPECT_EQ(flow.state().inputFolder(), folder);
    }
}

// Choosing the inputs in another folder afterwards does not move the output there.
TEST_F(WindowFlowTest, TheOutputLandsWhereItWasChosen) {
    std::filesystem::create_directory(dir.file("out"));
    std::filesystem::create_directory(dir.file("stats"));
    // A file of the same name in the input folder; it must stay untouched when the output keeps
    // the path it was given.
    test::writeFile(dir.file("stats/SUMMARY.TXT"), "someone else's file");
    test::writeFile(dir.file("stats/JOB1.TXT"), "Time of report=t\r\n");
    dialog.choices.push_back(std::vector{dir.file("out/SUMMARY.TXT")});
    flow.perform(form::Action::BrowseOutputFile);
    dialog.choices.push_back(std::vector{dir.file("stats/JOB1.TXT")});
    flow.perform(form::Action::BrowseInputFile);
    flow.perform(form::Action::GenerateOutput);
    EXPECT_EQ(test::readFile(dir.file("out/SUMMARY.TXT")), "JOB1.TXT,t\r\n");
    EXPECT_EQ(test::readFile(dir.file("stats/SUMMARY.TXT")), "someone else's file");
}

TEST_F(WindowFlowTest, DroppedFilesGoToTheBoxTheyWereDroppedOn) {
    test::writeFile(dir.file("JOB1.TXT"), "");
    // Even a .TXT file dropped on the output box becomes the output, not an input.
    flow.drop({dir.file("JOB1.TXT")}, DropTarget::Output);
    EXPECT_EQ(view.outputText(), dir.file("JOB1.TXT"));
    EXPECT_EQ(view.inputText, "");
    flow.drop({dir.file("JOB1.TXT")}, DropTarget::Input);
    EXPECT_EQ(view.inputText, "JOB1.TXT");
}

}  // namespace
