// The run's wait for a file a worker still opens: the progress is asked every so often, and a
// stop asked there ends the run before that file, as a stop at its report does.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generation/output_run.h"
#include "system/file_io.h"
#include "test_support.h"
#include "text_files/read_ahead.h"
#include "text_files/text_files.h"

namespace {

const std::string kReport = "Time of report=12/16/2026 09:00\r\nPages=12\r\nStatus=OK  \r\n";
constexpr int kHeld = 3;  // the file whose open a worker is held in

// A progress whose waits are counted and answered by `answer`.
class WaitingProgress : public test::RecordingProgress {
public:
    bool waiting() override {
        ++waits;
        return answer();
    }
    int waits = 0;
    std::function<bool()> answer;
};

struct Result {
    std::vector<Message> shown;
    std::string output;
    std::vector<test::RecordingProgress::Told> told;
};

class RunWaitingTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (int i = 0; i < 6; ++i) {
            names.push_back("JOB" + std::to_string(i) + ".TXT");
            test::writeFile(dir.file(names.back()), kReport + "File=" + std::to_string(i) + "\r\n");
        }
    }

    // A run whose file kHeld is held in a worker's open until the run's progress is asked while
    // it waits for it; a waiting() that says `goOn`.
    Result heldRun(bool goOn, int& waits) {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        ReadAhead::Settings settings{ReadAhead::kFilesAhead, ReadAhead::Start::Now, {}};
        settings.settled = std::chrono::milliseconds(0);
        settings.open = [&](const std::string& path) {
            if (path.ends_with(names[kHeld])) {
                std::unique_lock lock(mutex);
                entered = true;
                changed.notify_all();
                // Not for ever should the run never ask: the test fails below instead.
                changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
            }
            return file_io::openForReading(path);
        };
        test::ScriptedMessages boxes;
        WaitingProgress progress;
        int reported = -1;  // the file of the last report
        progress.act = [&](int done) {
            reported = done;
            if (done == kHeld) {
                // The worker has the file before the run comes to its turn.
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return entered; });
            }
            return true;
        };
        progress.answer = [&] {
            if (reported != kHeld) {
                return true;  // a worker slow with an earlier file, on a loaded machine
            }
            {
                const std::lock_guard lock(mutex);
                released = true;
            }
            changed.notify_all();
            return goOn;
        };
        GenerateOutput(names, dir.folder(), out, FileSystemObject(settings), boxes, progress);
        ReadAhead::waitForWorkersLeftBehind();
        waits = progress.waits;
        return {boxes.shown, test::readFile(out), progress.told};
    }

    // The same run one file at a time, stopped at the report of file kHeld or not at all.
    Result aloneRun(bool stopAtHeld) {
        test::ScriptedMessages boxes;
        test::RecordingProgress progress;
        progress.act = [&](int done) { return !(stopAtHeld && done == kHeld); };
        GenerateOutput(names, dir.folder(), out, FileSystemObject(0), boxes, progress);
        return {boxes.shown, test::readFile(out), progress.told};
    }

    test::TempDir dir;
    const std::string out = dir.file("out.csv");
    std::vector<std::string> names;
};

// Going on, the run is as it would be alone; stopped there, it is as if stopped at that file's
// report: the same message, and the rows before that file.
TEST_P(RunWaitingTest, AStopAskedWhileAWorkerHasTheFileEndsTheRunBeforeIt) {
    const bool goOn = GetParam();
    int waits = 0;
    const Result held = heldRun(goOn, waits);
    EXPECT_GE(waits, 1) << "the run waited for the held file without asking its progress";
    const Result alone = aloneRun(!goOn);
    EXPECT_EQ(held.shown, alone.shown);
    EXPECT_EQ(held.output, alone.output);
    EXPECT_EQ(held.told, alone.told);
}

INSTANTIATE_TEST_SUITE_P(Answers, RunWaitingTest, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "GoOn" : "Stop"; });

}  // namespace
