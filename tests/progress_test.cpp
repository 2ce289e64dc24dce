/*
 * Tests a ProgressPacing whose due() answers only whether to repaint, plus progressText. From the
 * table: nothing is due in the first second, the first true comes at 1000 ms, and each later true
 * needs 150 ms since the previous true, not since the last reading.
 */
#include "messages/progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

struct PacingCase {
    const char* name;
    std::vector<std::chrono::milliseconds> readings;  // after the start, one a call of due()
    std::vector<bool> due;
};

class ProgressPacingTest : public testing::TestWithParam<PacingCase> {};

TEST_P(ProgressPacingTest, ShowsAfterASecondThenRepaintsAFewTimesASecond) {
    const PacingCase& row = GetParam();
    const std::chrono::steady_clock::time_point start;
    std::size_t next = 0;
    bool started = false;
    // The first reading is the start and later ones are start plus each entry, so at() fails the
    // test if due() reads the clock more than once a call.
    ProgressPacing pacing([&] {
        if (!started) {
            started = true;
            return start;
        }
        return start + row.readings.at(next++);
    });
    std::vector<bool> due;
    for (std::size_t i = 0; i < row.readings.size(); ++i) {
        due.push_back(pacing.due());
    }
    EXPECT_EQ(due, row.due);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, ProgressPacingTest,
    testing::Values(
        PacingCase{"AQuickRunNeverPaints", {10ms, 500ms, 999ms}, {false, false, false}},
        PacingCase{"PaintsFirstAtOneSecond", {999ms, 1000ms}, {false, true}},
        PacingCase{
            "ThenNotBefore150Ms", {1000ms, 1100ms, 1149ms, 1150ms}, {true, false, false, true}},
        PacingCase{"EachRepaintCountsFromTheLastOne",
                   {1200ms, 1340ms, 1350ms, 1499ms, 1500ms},
                   {true, false, true, false, true}},
        PacingCase{"ALongSilenceRepaintsOnce", {5000ms, 9000ms, 9001ms}, {true, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressTextTest, CountsFilesThenNamesTheNextOnItsOwnLine) {
    EXPECT_EQ(progressText(0, 3, "/s/JOB1.TXT"), "0 of 3 files\n/s/JOB1.TXT");
    EXPECT_EQ(progressText(32766, 32767, ""), "32766 of 32767 files\n");
}

}  // namespace
