#include "main_window/window_flow.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// A window of no toolkit: what the flow sets in it and asks of it.
class RecordingView : public WindowView {
public:
    void setInputText(const std::string& text) override { inputText = text; }
    void setOutputText(const std::string& text) override { outputBox = text; }
    std::string outputText() const override { return outputBox; }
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
    WindowFlow flow{boxes, dialog, view};
};

TEST_F(WindowFlowTest, EachButtonSetsItsBoxAndGenerateRunsOnTheOutputBoxUnderTheBusyWindow) {
    test::writeFile(dir.file("JOB1.TXT"), "Time of report=t\r\n");
    dialog.choices.push_back(std::vector{dir.file("JOB1.TXT")});
    flow.perform(form::Action::BrowseInputFile);
    EXPECT_EQ(view.inputText, "JOB1.TXT");
    dialog.choices.push_back(std::vector{dir.file("out.csv")});
    flow.perform(form::Action::BrowseOutputFile);
    EXPECT_EQ(view.outputText(), dir.file("out.csv"));
    flow.perform(form::Action::GenerateOutput);
    EXPECT_EQ(view.busy, 1);
    EXPECT_EQ(view.progress.told.size(), 1u);
    EXPECT_EQ(test::readFile(dir.file("out.csv")), "JOB1.TXT,t\r\n");
    EXPECT_FALSE(view.exited);
    flow.perform(form::Action::ExitProgram);
    EXPECT_TRUE(view.exited);
}

TEST_F(WindowFlowTest, ACancelledChoiceOrARefusedDropLeavesTheBoxesAsTheyWere) {
    view.inputText = "before";
    dialog.choices.push_back(std::nullopt);
    flow.perform(form::Action::BrowseInputFile);
    flow.drop({dir.file("a"), dir.file("b")}, DropTarget::Output);
    EXPECT_EQ(view.inputText, "before");
    EXPECT_EQ(view.outputText(), "");
    EXPECT_EQ(boxes.shown.size(), 1u) << "the refused drop says why; a cancel says nothing";
}

TEST_F(WindowFlowTest, DroppedFilesGoToTheBoxTheyWereDroppedOn) {
    test::writeFile(dir.file("JOB1.TXT"), "");
    flow.drop({dir.file("JOB1.TXT")}, DropTarget::Output);
    EXPECT_EQ(view.outputText(), dir.file("JOB1.TXT"));
    EXPECT_EQ(view.inputText, "");
    flow.drop({dir.file("JOB1.TXT")}, DropTarget::Input);
    EXPECT_EQ(view.inputText, "JOB1.TXT");
}

}  // namespace
