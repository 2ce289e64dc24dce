/*
 * Tests ProgressPacing, which sorts each clock reading into Nothing, Quiet, Pump or Paint, and
 * PacedProgress, which turns those answers into calls on a window it creates only at the first
 * paint. Before one second from the start, a reading is Quiet once 20 ms have passed since the
 * last quiet one. From one second on, a reading is Paint once 150 ms have passed since the last
 * paint, and otherwise Pump once 20 ms have passed since the last paint or pump. RecordingWindow
 * logs every call so whole sequences can be compared, and only its pump sees a Cancel.
 */
#include "main_window/progress_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using Due = ProgressPacing::Due;
constexpr Due kNothing = Due::Nothing;
constexpr Due kQuiet = Due::Quiet;
constexpr Due kPump = Due::Pump;
constexpr Due kPaint = Due::Paint;

struct PacingCase {
    const char* name;
    std::vector<std::chrono::milliseconds> readings;  // after the start, one a call of due()
    std::vector<Due> due;
};

class ProgressPacingTest : public testing::TestWithParam<PacingCase> {};

TEST_P(ProgressPacingTest, ShowsAfterASecondThenRepaintsAFewTimesASecondAndPumpsBetween) {
    const PacingCase& row = GetParam();
    // The first reading is the start itself and each later one is start plus the next table entry.
    // at() turns a reading beyond the table into a failure, so due() may read the clock only once
    // a call.
    const std::chrono::steady_clock::time_point start;
    std::size_t next = 0;
    bool started = false;
    ProgressPacing pacing([&] {
        if (!started) {
            started = true;
            return start;
        }
        return start + row.readings.at(next++);
    });
    std::vector<Due> due;
    for (std::size_t i = 0; i < row.readings.size(); ++i) {
        due.push_back(pacing.due());
    }
    EXPECT_EQ(due, row.due);
}

// In the last rows, 1169 is only 19 ms after the paint at 1150, so nothing is due. 1499 is 149 ms
// after the paint at 1350, so the pump at 1340 does not restart the 150 ms count.
INSTANTIATE_TEST_SUITE_P(
    Clocks, ProgressPacingTest,
    testing::Values(PacingCase{"AQuickRunNeverPaintsNorTakesTheUsersEvents",
                               {10ms, 19ms, 20ms, 39ms, 500ms, 999ms},
                               {kNothing, kNothing, kQuiet, kNothing, kQuiet, kQuiet}},
                    PacingCase{"PaintsFirstAtOneSecond", {999ms, 1000ms}, {kQuiet, kPaint}},
                    PacingCase{"ThenPumpsEvery20MsBetweenPaints",
                               {1000ms, 1019ms, 1020ms, 1039ms, 1040ms, 1100ms},
                               {kPaint, kNothing, kPump, kNothing, kPump, kPump}},
                    PacingCase{"ThenRepaintsNotBefore150Ms",
                               {1000ms, 1100ms, 1149ms, 1150ms},
                               {kPaint, kPump, kPump, kPaint}},
                    PacingCase{"APumpCountsFromTheLastPaintToo",
                               {1000ms, 1150ms, 1169ms, 1170ms},
                               {kPaint, kPaint, kNothing, kPump}},
                    PacingCase{"EachRepaintCountsFromTheLastOneNotFromAPump",
                               {1200ms, 1340ms, 1350ms, 1499ms, 1500ms},
                               {kPaint, kPump, kPaint, kPump, kPaint}},
                    PacingCase{"ALongSilenceRepaintsOnce",
                               {5000ms, 9000ms, 9001ms},
                               {kPaint, kPaint, kNothing}}),
    [](const auto& info) { return std::string(info.param.name); });

// A window that records what the paced flow asks of it.
class RecordingWindow : public PacedProgress {
public:
    using PacedProgress::PacedProgress;
    std::vector<std::string> calls;
    bool cancelAt = false;  // the user presses Cancel as the window takes its events

protected:
    void create() override { calls.emplace_back("create"); }
    void update(int done, int total, const std::string& text) override {
        calls.push_back("update " + std::to_string(done) + "/" + std::to_string(total) + " " +
                        text);
    }
    void pumpEvents() override {
        calls.emplace_back("pump");
        // The cancel latches: once a pump has seen cancelAt, cancelled() stays true, and
        // pumpQuietly never sets it.
        cancelled_ = cancelled_ || cancelAt;
    }
    void pumpQuietly() override { calls.emplace_back("quiet"); }
    bool cancelled() const override { return cancelled_; }

private:
    bool cancelled_ = false;
};

// 400 ms a reading, the first as the run starts: the third report is the first one due.
PacedProgress::Clock steppingClock() {
    return [now = std::chrono::steady_clock::time_point()]() mutable {
        now += std::chrono::milliseconds(400);
        return now;
    };
}

// Trace: the start is at 400. The reports at 800 and 1200 are 400 and 800 ms in, so they are
// Quiet. 1600 is 1200 ms in, so the first Paint creates, updates and pumps. 2000 is 400 ms after
// that paint, so it repaints without a second create.
TEST(PacedProgressTest, MakesTheWindowOnceItIsDueThenUpdatesAndTakesEventsAtEachPaint) {
    RecordingWindow window(steppingClock());
    EXPECT_TRUE(window.report(0, 5, "a"));
    EXPECT_TRUE(window.report(1, 5, "b"));
    EXPECT_TRUE(window.report(2, 5, "c"));
    EXPECT_TRUE(window.report(3, 5, "d"));
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"quiet", "quiet", "create", "update 2/5 2 of 5 files\nc",
                                        "pump", "update 3/5 3 of 5 files\nd", "pump"}));
}

// 1000 ms to the first report, then 50 ms a report: a repaint every third, the events taken at
// every one between.
PacedProgress::Clock clockOf(std::vector<std::chrono::milliseconds> readings) {
    // Replays the readings in order, and at() fails the test if the code reads the clock more
    // often than listed.
    return [readings = std::move(readings), next = std::size_t{0}]() mutable {
        return std::chrono::steady_clock::time_point() + readings.at(next++);
    };
}

TEST(PacedProgressTest, TakesEventsBetweenRepaintsWithoutUpdatingTheWindow) {
    // The fifth report, at 1160, is only 10 ms after the paint at 1150, so it adds no call.
    RecordingWindow window(clockOf({0ms, 1000ms, 1050ms, 1100ms, 1150ms, 1160ms}));
    for (int done = 0; done < 5; ++done) {
        EXPECT_TRUE(window.report(done, 5, "p" + std::to_string(done)));
    }
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"create", "update 0/5 0 of 5 files\np0", "pump", "pump",
                                        "pump", "update 3/5 3 of 5 files\np3", "pump"}));
}

TEST(PacedProgressTest, ACancelTakenBetweenRepaintsStopsTheRunThere) {
    RecordingWindow window(clockOf({0ms, 1000ms, 1030ms, 1060ms}));
    EXPECT_TRUE(window.report(0, 5, "a"));
    window.cancelAt = true;
    // 1030 is 30 ms after the paint, so this report only pumps. The pump sees the Cancel and
    // report returns false without any repaint.
    EXPECT_FALSE(window.report(1, 5, "b")) << "Cancel pressed while only the events were taken";
    EXPECT_FALSE(window.report(2, 5, "c"));
    EXPECT_EQ(window.calls.back(), "pump");
}

// pumpQuietly ignores cancelAt, so the two quiet reports succeed. The Cancel takes effect at the
// pump after the paint at 1600, and the last report adds no call at all.
TEST(PacedProgressTest, ACancelStopsTheRunAtOnceAndAtEveryLaterReport) {
    RecordingWindow window(steppingClock());
    window.cancelAt = true;
    EXPECT_TRUE(window.report(0, 5, "a"));
    EXPECT_TRUE(window.report(1, 5, "b"));
    EXPECT_FALSE(window.report(2, 5, "c")) << "Cancel pressed while the window took its events";
    EXPECT_FALSE(window.report(3, 5, "d"));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"quiet", "quiet", "create",
                                                      "update 2/5 2 of 5 files\nc", "pump"}))
        << "nothing more is shown once the user has stopped";
}

// While the run waits for a file's bytes, the window shows itself once due, with the last
// report's text, and takes its events: a Cancel there stops the run.
TEST(PacedProgressTest, WaitingShowsTheLastReportWhenDueAndTakesACancel) {
    // 500 ms is Quiet. waiting() at 1000 is the first paint, so it creates the window with the
    // earlier report's text. At 1030 it pumps and sees the Cancel.
    RecordingWindow window(clockOf({0ms, 500ms, 1000ms, 1030ms}));
    EXPECT_TRUE(window.report(2, 5, "c"));
    EXPECT_TRUE(window.waiting());
    window.cancelAt = true;
    EXPECT_FALSE(window.waiting());
    EXPECT_EQ(window.calls, (std::vector<std::string>{
                                "quiet", "create", "update 2/5 2 of 5 files\nc", "pump", "pump"}));
}

// An empty name still leaves the line break after the count, and counts print as plain digits.
TEST(ProgressTextTest, CountsFilesThenNamesTheNextOnItsOwnLine) {
    EXPECT_EQ(progressText(0, 3, "/s/JOB1.TXT"), "0 of 3 files\n/s/JOB1.TXT");
    EXPECT_EQ(progressText(32766, 32767, ""), "32766 of 32767 files\n");
}

}  // namespace
