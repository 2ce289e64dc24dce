#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "messages/progress.h"

/// When a progress window over a run paints and takes its events, in every front: not before
/// the run has lasted about a second, so that a quick run never shows one; then a repaint a few
/// times a second, never once a file, and the window's events taken far more often, so that it
/// answers a click or a screen reader at once. Before it shows, the program's events but the
/// user's are taken as often, so that its window repaints and answers a screen reader too.
// Why paced, not a repaint a file: the Qt window told of 32,767 files (bench/FIGURES.md).
class ProgressPacing {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kShowAfter{1000};
    static constexpr std::chrono::milliseconds kRepaintEvery{150};
    static constexpr std::chrono::milliseconds kPumpEvery{20};

    /// What is due: nothing, the events but the user's (before the window), the window's events,
    /// or a repaint and then its events.
    enum class Due { Nothing, Quiet, Pump, Paint };

    explicit ProgressPacing(Clock clock)
        : clock_(std::move(clock)), start_(clock_()), pumpedAt_(start_) {}

    /// Reads the clock once: what to do now.
    Due due() {
        const auto now = clock_();
        if (now - (painted_ ? paintedAt_ : start_) >= (painted_ ? kRepaintEvery : kShowAfter)) {
            painted_ = true;
            paintedAt_ = pumpedAt_ = now;
            return Due::Paint;
        }
        if (now - pumpedAt_ >= kPumpEvery) {
            pumpedAt_ = now;
            return painted_ ? Due::Pump : Due::Quiet;
        }
        return Due::Nothing;
    }

private:
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point paintedAt_;
    std::chrono::steady_clock::time_point pumpedAt_;
    bool painted_ = false;
};

/// What a progress window says: how many files of all are done, and the next one's path.
inline std::string progressText(int done, int total, const std::string& path) {
    return std::to_string(done) + " of " + std::to_string(total) + " files\n" + path;
}

/// A progress window's flow, the same in every front: nothing until the pacing says so, then the
/// window made once and brought up to date at each repaint, and its events taken whenever they
/// are due, so that a Cancel stops the run. A front gives the window itself through the hooks.
class PacedProgress : public ProgressSink {
public:
    using Clock = ProgressPacing::Clock;

    explicit PacedProgress(Clock clock) : pacing_(std::move(clock)) {}

    bool report(int done, int total, const std::string& path) final {
        done_ = done;
        total_ = total;
        path_ = path;
        return step();
    }
    /// As a report of the same file: the window shows itself when it is due, then repaints and
    /// takes its events.
    bool waiting() final { return step(); }

protected:
    /// Makes the window, the first time it is due; update follows at once.
    virtual void create() = 0;
    /// Shows the window and how far the run is: done of total on the bar, and the text.
    virtual void update(int done, int total, const std::string& text) = 0;
    /// Takes the window's pending events: its repaints, a click on Cancel, a screen reader's
    /// questions. Called only once the window is made.
    virtual void pumpEvents() = 0;
    /// Before the window is made: takes the program's pending events but the user's, which wait
    /// for the window that can stop the run (repaints, a screen reader's questions).
    virtual void pumpQuietly() = 0;
    /// Whether the user has asked to stop, or the program is ending.
    virtual bool cancelled() const = 0;

private:
    ProgressPacing pacing_;
    bool made_ = false;
    int done_ = 0;  // the last report's
    int total_ = 0;
    std::string path_;

    bool step() {
        const ProgressPacing::Due due = pacing_.due();
        if (cancelled()) {
            return false;
        }
        if (due == ProgressPacing::Due::Nothing) {
            return true;
        }
        if (due == ProgressPacing::Due::Quiet) {
            pumpQuietly();
            return !cancelled();
        }
        if (due == ProgressPacing::Due::Paint) {
            if (!made_) {
                create();
                made_ = true;
            }
            update(done_, total_, progressText(done_, total_, path_));
        }
        pumpEvents();
        return !cancelled();
    }
};
