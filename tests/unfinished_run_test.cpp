/*
 * Runs GenerateOutput over a table of endings, each a list of input names, scripted answers for
 * the message boxes, a progress report that stops the run, and whether the run should complete.
 * The fixture writes a good input, an input holding only a Pages line, the earlier output and,
 * where the system allows, a FIFO. Its run() drives one run and returns the messages shown. The
 * parameterised tests compare KeepOutput with KeepRows on the same endings, and a last test gives
 * the output a second hard link so that it cannot be replaced.
 */
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generation/output_run.h"
#include "test_support.h"

// A run that does not complete, asked to keep the output: an output that can be replaced is
// left byte for byte as it was, whatever ended the run; a run that completes replaces it.

namespace {

const std::string kJob = "Time of report=t1\r\nPages=12\r\n";
const std::string kJobRow = "A.TXT,t1,12\r\n";
// Ends without a line break and holds a high byte, so only a byte-for-byte copy of the old output
// passes the comparison.
const std::string kEarlier = "earlier rows\r\nwith\xff bytes";

struct Ending {
    const char* name;
    std::vector<std::string> names;
    std::deque<Answer> answers;
    int stopAt;  // the progress report that stops the run, 0 for none
    bool completes;
};

class UnfinishedRunTest : public testing::TestWithParam<Ending> {
protected:
    void SetUp() override {
        test::writeFile(dir.file("A.TXT"), kJob);
        test::writeFile(dir.file("BAD.TXT"), "Pages=7\r\n");
        test::writeFile(out, kEarlier);
        // Where no FIFO can be made, fifo stays false and each ending whose last name is FIFO.TXT
        // is skipped.
        if (test::makeFifo(dir.file("FIFO.TXT"))) {
            fifo = true;
        }
    }

    // Returns the messages shown, so that two runs can be compared by what the user saw.
    std::vector<Message> run(const Ending& ending, UnfinishedRun unfinished) {
        test::ScriptedMessages boxes(ending.answers);
        test::RecordingProgress progress;
        progress.stopAt = ending.stopAt;
        GenerateOutput(ending.names, dir.folder(), out, FileSystemObject(), boxes, progress,
                       unfinished);
        return boxes.shown;
    }

    test::TempDir dir;
    const std::string out = dir.file("out.csv");
    bool fifo = false;
};

TEST_P(UnfinishedRunTest, TheOutputTakesTheRowsOnlyWhenTheRunCompletes) {
    const Ending& ending = GetParam();
    if (ending.names.back() == "FIFO.TXT" && !fifo) {
        GTEST_SKIP() << "no FIFOs here";
    }
    // Counted before the run, with the FIFO included when there is one, so that the count after
    // the run differs only if the run leaves a file behind.
    const std::size_t entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                              std::filesystem::directory_iterator());
    const auto shown = run(ending, UnfinishedRun::KeepOutput);
    ASSERT_FALSE(shown.empty());
    if (ending.completes) {
        EXPECT_TRUE(test::readFile(out).starts_with(kJobRow)) << shown.back().text;
    } else {
        EXPECT_EQ(test::readFile(out), kEarlier) << shown.back().text;
    }
    // Nothing left beside it: the new file went with the rows it held.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              static_cast<std::ptrdiff_t>(entries));
}

TEST_P(UnfinishedRunTest, KeepingTheRowsSoFarIsTheWindowsWay) {
    const Ending& ending = GetParam();
    if (ending.names.back() == "FIFO.TXT" && !fifo) {
        GTEST_SKIP() << "no FIFOs here";
    }
    const auto kept = run(ending, UnfinishedRun::KeepRows);
    // The KeepRows run may have changed the output, so both runs start from the same bytes.
    test::writeFile(out, kEarlier);
    EXPECT_EQ(run(ending, UnfinishedRun::KeepOutput), kept);
    if (!ending.completes) {
        run(ending, UnfinishedRun::KeepRows);
        EXPECT_NE(test::readFile(out), kEarlier);
    }
}

const std::vector<std::string> kA2 = {"A.TXT", "A.TXT"};

// The lambda gives each instance its name field as the test name.
INSTANTIATE_TEST_SUITE_P(
    Endings, UnfinishedRunTest,
    testing::Values(
        Ending{"Completed", kA2, {}, 0, true},
        Ending{"CompletedWithASkip", {"A.TXT", "BAD.TXT", "A.TXT"}, {Answer::Yes}, 0, true},
        Ending{"AMissingInput", {"A.TXT", "GONE.TXT", "A.TXT"}, {}, 0, false},
        Ending{"AnsweredNo", {"A.TXT", "BAD.TXT", "A.TXT"}, {Answer::No}, 0, false},
        Ending{"StoppedThroughTheProgress", kA2, {}, 2, false},
        Ending{"MoreNamesThanTheLimit", std::vector<std::string>(32768, "A.TXT"), {}, 0, false},
        Ending{"AnInputThatFailsToOpen", {"A.TXT", "FIFO.TXT"}, {}, 0, false}),
    [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// Where the output cannot be replaced it is written in place: the rows so far are all there is.
TEST(UnfinishedRunInPlaceTest, AHardLinkedOutputHoldsTheRowsSoFar) {
    test::TempDir dir;
    const std::string out = dir.file("out.csv");
    test::writeFile(dir.file("A.TXT"), kJob);
    test::writeFile(out, kEarlier);
    std::error_code linked;
    // A second name for the same file is what makes the output impossible to replace.
    std::filesystem::create_hard_link(out, dir.path() / "other.csv", linked);
    if (linked) {
        GTEST_SKIP() << "no hard links here: " << linked.message();
    }
    test::ScriptedMessages boxes;
    NoProgress progress;
    GenerateOutput({"A.TXT", "GONE.TXT"}, dir.folder(), out, FileSystemObject(), boxes, progress,
                   UnfinishedRun::KeepOutput);
    // Only the missing input is reported; the output is cut to the one row from A.TXT written
    // before it, not restored.
    EXPECT_EQ(boxes.shown, std::vector{messages::inputFileMissing(dir.folder() + "GONE.TXT")});
    EXPECT_EQ(test::readFile(out), kJobRow);
}

}  // namespace
