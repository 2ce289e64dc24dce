#include "system/open_pacing.h"

#include <algorithm>
#include <limits>

bool seenInOneQueue(std::chrono::steady_clock::duration alone,
                    std::chrono::steady_clock::duration took, std::size_t others) {
    // Three quarters of the sum, for the jitter of opens that each take about as long.
    const auto all = alone * static_cast<std::chrono::steady_clock::rep>(others + 1);
    return others > 0 && alone >= OpenPacing::kNoticed && took * 4 >= all * 3;
}

OpenPacing& OpenPacing::process() {
    // Never destroyed: a worker left behind in an open may return while the process ends.
    static auto* const kPacing = new OpenPacing;
    return *kPacing;
}

void OpenPacing::restart(bool inOneQueue) {
    {
        const std::lock_guard lock(mutex_);
        seen_ = inOneQueue ? Seen::OneQueue : Seen::Unknown;
        started_ = inFlight_;
        quickest_ = std::chrono::steady_clock::duration::max();
    }
    changed_.notify_all();
}

// cppcheck-suppress unusedFunction ; the tests call it, to know what was seen
std::size_t OpenPacing::atOnce() {
    const std::lock_guard lock(mutex_);
    return limit();
}

std::size_t OpenPacing::limit() const {
    switch (seen_) {
        case Seen::Unknown:
            return 2;
        case Seen::OneQueue:
            return 1;
        case Seen::Overlapping:
            break;
    }
    return std::numeric_limits<std::size_t>::max();
}

OpenPacing::Open::Open(OpenPacing& pacing, std::size_t order) : pacing_(pacing) {
    std::unique_lock lock(pacing_.mutex_);
    const auto waiting = pacing_.waiting_.insert(order);
    const auto mayStart = [&] {
        return pacing_.holding_ == 0 && pacing_.inFlight_ < pacing_.limit() &&
               waiting == pacing_.waiting_.begin();
    };
    for (;;) {
        if (!pacing_.changed_.wait_for(lock, kWaitAtMost, mayStart)) {
            if (pacing_.inFlight_ == 0 ||
                std::chrono::steady_clock::now() < pacing_.movedAt_ + kWaitAtMost) {
                continue;  // the window's turn, or opens that start and return
            }
            // An open in flight that does not return, on a share gone away, must not hold the
            // files behind it: the run may need one of them first.
            pacing_.seen_ = Seen::Overlapping;
            break;
        }
        // In one queue, the calls that waited behind the last open (a close, the run's wake)
        // go before the next one holds the server again.
        const auto breathEnd = pacing_.returnedAt_ + kBreath;
        if (pacing_.seen_ != Seen::OneQueue || std::chrono::steady_clock::now() >= breathEnd) {
            break;
        }
        pacing_.changed_.wait_until(lock, breathEnd);
    }
    pacing_.waiting_.erase(waiting);
    others_ = pacing_.inFlight_++;
    startedAt_ = pacing_.started_++;
    start_ = pacing_.clock_();
    pacing_.movedAt_ = std::chrono::steady_clock::now();
    lock.unlock();
    // The next file's open may be let go too, now that this one is no longer first.
    pacing_.changed_.notify_all();
}

OpenPacing::Open::~Open() {
    const auto took = pacing_.clock_() - start_;
    {
        const std::lock_guard lock(pacing_.mutex_);
        --pacing_.inFlight_;
        pacing_.returnedAt_ = std::chrono::steady_clock::now();
        pacing_.movedAt_ = pacing_.returnedAt_;
        // Told by the second of two that were in flight together, whichever was let go first: a
        // server may take them in either order.
        const bool overlapped = others_ > 0 || pacing_.started_ > startedAt_ + 1;
        if (pacing_.seen_ == Seen::Unknown && overlapped &&
            pacing_.quickest_ != std::chrono::steady_clock::duration::max()) {
            pacing_.seen_ =
                seenInOneQueue(pacing_.quickest_, took, 1) ? Seen::OneQueue : Seen::Overlapping;
        }
        pacing_.quickest_ = std::min(pacing_.quickest_, took);
    }
    pacing_.changed_.notify_all();
}

OpenPacing::HoldOff::HoldOff(OpenPacing& pacing) : pacing_(pacing) {
    std::unique_lock lock(pacing_.mutex_);
    // Where opens overlap, the window's calls never wait behind them; until it is seen, they
    // would wait behind each open let go while the window paints.
    held_ = pacing_.seen_ != Seen::Overlapping;
    if (!held_) {
        return;
    }
    ++pacing_.holding_;
    // An open that does not return, on a share gone away, must not hold the window: it is not
    // waited for again.
    if (!pacing_.changed_.wait_for(lock, kWaitAtMost, [&] { return pacing_.inFlight_ == 0; })) {
        pacing_.seen_ = Seen::Overlapping;
    }
}

OpenPacing::HoldOff::~HoldOff() {
    if (!held_) {
        return;
    }
    {
        const std::lock_guard lock(pacing_.mutex_);
        --pacing_.holding_;
    }
    pacing_.changed_.notify_all();
}
