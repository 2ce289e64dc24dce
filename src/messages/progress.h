#pragma once

#include <string>

/// Told how far a run is, once a file; the window shows it, the driver may print it, tests
/// record it. The user may ask through it to stop.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    /// Before each file: how many are done, how many in all, and the next one's path. False
    /// stops the run as a No answer does.
    virtual bool Progress(int done, int total, const std::string& path) = 0;
};

/// For runs nobody watches.
class NoProgress : public ProgressSink {
public:
    bool Progress(int /*done*/, int /*total*/, const std::string& /*path*/) override {
        return true;
    }
};
