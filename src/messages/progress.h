#pragma once

#include <string>

/// Told how far a run is, once a file; the window shows it, the driver may print it, tests
/// record it. The user may ask through it to stop.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    /// Before each file: how many are done, how many in all, and the next one's path. False
    /// stops the run as a No answer does.
    virtual bool report(int done, int total, const std::string& path) = 0;
    /// Every so often while the run waits for the next file's bytes, after its report: a window
    /// takes its events. False stops the run before that file, as from report().
    virtual bool waiting() { return true; }
    /// Once the run is over, before the message that says how it ended: a window showing the
    /// run goes now, so that nothing stale or clickable stays behind that message.
    virtual void runEnded() {}
};

/// For runs nobody watches.
class NoProgress : public ProgressSink {
public:
    bool report(int /*done*/, int /*total*/, const std::string& /*path*/) override { return true; }
};
