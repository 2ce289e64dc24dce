#pragma once

#include <chrono>
#include <functional>
#include <string>

/// Told how far a run is, once a file; the window shows it, the driver may print it, tests
/// record it. The user may ask through it to stop.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    /// Before each file: how many are done, how many in all, and the next one's path. False
    /// stops the run as a No answer does.
    virtual bool report(int done, int total, const std::string& path) = 0;
    /// Once the run is over, before the message that says how it ended: a window showing the
    /// run goes now, so that nothing stale or clickable stays behind that message.
    virtual void runEnded() {}
};

/// For runs nobody watches.
class NoProgress : public ProgressSink {
public:
    bool report(int /*done*/, int /*total*/, const std::string& /*path*/) override { return true; }
};

/// When a progress window over a run paints, in every front: not before the run has lasted
/// about a second, so that a quick run never shows one, then a few times a second, never once a
/// file.
class ProgressPacing {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kShowAfter{1000};
    static constexpr std::chrono::milliseconds kRepaintEvery{150};

    explicit ProgressPacing(Clock clock) : clock_(std::move(clock)), start_(clock_()) {}

    /// Reads the clock once: whether to paint now.
    bool due() {
        const auto now = clock_();
        if (now - (painted_ ? last_ : start_) < (painted_ ? kRepaintEvery : kShowAfter)) {
            return false;
        }
        painted_ = true;
        last_ = now;
        return true;
    }

private:
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
    bool painted_ = false;
};

/// What a progress window says: how many files of all are done, and the next one's path.
inline std::string progressText(int done, int total, const std::string& path) {
    return std::to_string(done) + " of " + std::to_string(total) + " files\n" + path;
}

/// A progress window's flow, the same in every front: nothing until the pacing says so, then the
/// window made once, brought up to date and its events taken, so that a Cancel stops the run.
/// A front gives the window itself through the hooks.
class PacedProgress : public ProgressSink {
public:
    using Clock = ProgressPacing::Clock;

    explicit PacedProgress(Clock clock) : pacing_(std::move(clock)) {}

    bool report(int done, int total, const std::string& path) final {
        const bool due = pacing_.due();
        if (cancelled()) {
            return false;
        }
        if (!due) {
            return true;
        }
        if (!made_) {
            create();
            made_ = true;
        }
        update(done, total, progressText(done, total, path));
        pumpEvents();
        return !cancelled();
    }

protected:
    /// Makes the window, the first time it is due; update follows at once.
    virtual void create() = 0;
    /// Shows the window and how far the run is: done of total on the bar, and the text.
    virtual void update(int done, int total, const std::string& text) = 0;
    /// Takes the window's pending events: its repaints and a click on Cancel.
    virtual void pumpEvents() = 0;
    /// Whether the user has asked to stop; false before the window is made.
    virtual bool cancelled() const = 0;

private:
    ProgressPacing pacing_;
    bool made_ = false;
};
