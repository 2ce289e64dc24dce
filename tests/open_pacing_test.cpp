#include "system/open_pacing.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct QueueCase {
    const char* name;
    std::chrono::milliseconds alone;
    std::chrono::milliseconds took;
    std::size_t others;
    bool oneQueue;
};

class SeenInOneQueueTest : public testing::TestWithParam<QueueCase> {};

TEST_P(SeenInOneQueueTest, WhenAnOpenTookAboutAsLongAsAllInFlightAlone) {
    const QueueCase& row = GetParam();
    EXPECT_EQ(seenInOneQueue(row.alone, row.took, row.others), row.oneQueue);
}

INSTANTIATE_TEST_SUITE_P(
    Opens, SeenInOneQueueTest,
    testing::Values(
        // Wine's server: the second of two started together comes back after both.
        QueueCase{"SecondOfTwoQueued", 400ms, 805ms, 1, true},
        QueueCase{"EighthOfEightQueued", 400ms, 3220ms, 7, true},
        // A share answers opens side by side, each in about the time of one.
        QueueCase{"TwoSideBySide", 400ms, 410ms, 1, false},
        QueueCase{"EightSideBySide", 400ms, 900ms, 7, false},
        // At three quarters of the sum, and just under it.
        QueueCase{"AtThreeQuarters", 400ms, 600ms, 1, true},
        QueueCase{"JustUnder", 400ms, 599ms, 1, false},
        // Alone, an open tells nothing of others.
        QueueCase{"Alone", 400ms, 4000ms, 0, false},
        // A queue of opens this quick holds no window: a local disk's jitter.
        QueueCase{"QuickOpensQueued", 5ms, 10ms, 1, false},
        QueueCase{"JustLongEnoughToNotice", 20ms, 40ms, 1, true}),
    [](const testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

constexpr std::size_t kUnpaced = std::numeric_limits<std::size_t>::max();

// Two opens, `first` and `second`, each started and ended at the times given (ms from 0), in
// the order of the times: how many may be in flight at once after that.
struct VerdictCase {
    const char* name;
    int firstStart, firstEnd, secondStart, secondEnd;
    std::size_t atOnce;
};

class OpenPacingVerdictTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(OpenPacingVerdictTest, OneAtATimeOnlyOnceTwoInFlightAreSeenInOneQueue) {
    const VerdictCase& row = GetParam();
    std::chrono::steady_clock::time_point now;
    OpenPacing pacing([&] { return now; });
    ASSERT_EQ(pacing.atOnce(), 2u) << "two at once until it is seen either way";
    std::optional<OpenPacing::Open> first;
    std::optional<OpenPacing::Open> second;
    struct Step {
        int at;
        std::function<void()> act;
    };
    std::vector<Step> steps{{row.firstStart, [&] { first.emplace(pacing, 0); }},
                            {row.firstEnd, [&] { first.reset(); }},
                            {row.secondStart, [&] { second.emplace(pacing, 1); }},
                            {row.secondEnd, [&] { second.reset(); }}};
    std::stable_sort(steps.begin(), steps.end(),
                     [](const Step& a, const Step& b) { return a.at < b.at; });
    for (const Step& step : steps) {
        now = std::chrono::steady_clock::time_point() + std::chrono::milliseconds(step.at);
        step.act();
    }
    EXPECT_EQ(pacing.atOnce(), row.atOnce);
    pacing.restart();
    EXPECT_EQ(pacing.atOnce(), 2u) << "a new run sees its storage afresh";
    pacing.restart(true);
    EXPECT_EQ(pacing.atOnce(), 1u) << "opens known to be made in turn go one at a time at once";
}

INSTANTIATE_TEST_SUITE_P(
    Opens, OpenPacingVerdictTest,
    testing::Values(
        // Wine: the server makes the two one after the other.
        VerdictCase{"InOneQueue", 0, 400, 0, 800, 1},
        // It may take the one let go second first: the verdict is the later one's.
        VerdictCase{"InOneQueueTheSecondFirst", 0, 800, 0, 400, 1},
        VerdictCase{"Overlapping", 0, 400, 0, 410, kUnpaced},
        VerdictCase{"OverlappingTheSecondFirst", 0, 420, 10, 400, kUnpaced},
        // One after the other of the run's own accord: nothing seen of a queue.
        VerdictCase{"NeverTwoInFlight", 0, 400, 400, 800, 2},
        VerdictCase{"QuickOpensInOneQueue", 0, 5, 0, 10, kUnpaced}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

// Until the storage is seen either way, two opens go at once, and the window waits for none
// while none is in flight: nothing here waits.
TEST(OpenPacingTest, TwoOpensAndTheWindowGoWhileNothingIsSeen) {
    OpenPacing pacing;
    {
        const OpenPacing::Open first(pacing, 0);
        const OpenPacing::Open second(pacing, 1);
    }
    const OpenPacing::HoldOff window(pacing);
}

// Once the window lets them go, both opens that may be in flight start, whichever order the
// two waiting threads wake in: the first to start wakes the next, and no return is needed.
TEST(OpenPacingTest, AWindowsHoldLetGoStartsEveryOpenThatMayGo) {
    for (int round = 0; round < 50; ++round) {
        OpenPacing pacing;
        std::atomic<int> started = 0;
        std::atomic<bool> done = false;
        std::optional<OpenPacing::HoldOff> window(std::in_place, pacing);
        std::vector<std::thread> opens;
        for (const std::size_t order : {1, 0}) {
            opens.emplace_back([&, order] {
                const OpenPacing::Open open(pacing, order);
                ++started;
                while (!done) {
                    std::this_thread::yield();  // in flight until both have started
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // both waiting, mostly
        window.reset();
        // Sooner than an open's own look again, after OpenPacing::kWaitAtMost.
        const auto giveUp = std::chrono::steady_clock::now() + OpenPacing::kWaitAtMost * 9 / 10;
        while (started < 2 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        const bool allStarted = started == 2;
        EXPECT_TRUE(allStarted) << "round " << round << ": an open that may go stayed waiting";
        done = true;
        for (auto& open : opens) {
            open.join();
        }
        if (!allStarted) {
            break;
        }
    }
}

// One at a time, an open that never returns (a share gone away) holds the next file's only for
// a while: then the opens go unpaced, for the run may need that next file first.
TEST(OpenPacingTest, AnOpenThatNeverReturnsHoldsTheNextOnlyAWhile) {
    OpenPacing pacing;
    pacing.restart(true);
    std::optional<OpenPacing::Open> stuck(std::in_place, pacing, 0);
    std::thread next([&] { const OpenPacing::Open open(pacing, 1); });
    next.join();  // without the give-up, for ever
    EXPECT_EQ(pacing.atOnce(), kUnpaced);
    stuck.reset();
}

}  // namespace
