#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

/// Whether opens are seen made one after the other, in one queue: one that started while
/// `others` were in flight took about as long as all of them would alone, the quickest open
/// seen so far being `alone`, and that long enough for a window to notice a queue of them.
bool seenInOneQueue(std::chrono::steady_clock::duration alone,
                    std::chrono::steady_clock::duration took, std::size_t others);

/// The opens a run makes ahead of its turn, process-wide. Where every open is made by one server
/// in turn (Wine's), every other call of the process, a window's too, waits behind all the opens
/// queued there: once that is seen, one open is in flight at a time, and none starts while the
/// window repaints or takes its events, which then wait for one open at most. Two are let go at
/// once until it is seen either way.
class OpenPacing {
public:
    /// Opens quicker than this are never paced: a window does not notice a queue of them.
    static constexpr std::chrono::milliseconds kNoticed{20};
    /// The longest the window, or an open, waits for the opens in flight to move on; past it,
    /// opens go unpaced.
    static constexpr std::chrono::milliseconds kWaitAtMost{1000};
    /// In one queue, the next open starts no sooner than this after the last one returned.
    static constexpr std::chrono::milliseconds kBreath{10};

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit OpenPacing(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}
    static OpenPacing& process();

    /// How many opens may be in flight at once now.
    std::size_t atOnce();

    /// A new run's workers start: what was seen of another folder's storage does not hold.
    /// `inOneQueue`: its opens are known to be made one at a time, and slow enough to notice.
    void restart(bool inOneQueue = false);

    /// Held across the open of the run's file `order`: waits until it may start, the earliest
    /// file of those waiting first, which the run needs first.
    class Open {
    public:
        Open(OpenPacing& pacing, std::size_t order);
        ~Open();
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;

    private:
        OpenPacing& pacing_;
        std::chrono::steady_clock::time_point start_;
        std::size_t others_;     // in flight as it started
        std::size_t startedAt_;  // how many had started before it
    };

    /// Held while the window repaints and takes its events: unless opens are seen to overlap, no
    /// open starts, and those in flight have returned.
    class HoldOff {
    public:
        explicit HoldOff(OpenPacing& pacing);
        ~HoldOff();
        HoldOff(const HoldOff&) = delete;
        HoldOff& operator=(const HoldOff&) = delete;

    private:
        OpenPacing& pacing_;
        bool held_ = false;
    };

private:
    enum class Seen { Unknown, Overlapping, OneQueue };
    std::size_t limit() const;

    const Clock clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Seen seen_ = Seen::Unknown;
    std::chrono::steady_clock::duration quickest_ = std::chrono::steady_clock::duration::max();
    std::size_t inFlight_ = 0;
    std::size_t started_ = 0;  // since the restart, and those still in flight then
    std::size_t holding_ = 0;
    std::chrono::steady_clock::time_point returnedAt_;  // the last open's return
    std::chrono::steady_clock::time_point movedAt_;     // an open's last start or return
    std::multiset<std::size_t> waiting_;                // the orders of the opens not yet let go
};
