#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "messages/progress.h"

/// The run's progress as one line on a terminal: nothing in the first second, so that a quick
/// run shows none, then how many files of all are done and the next one's path, written over
/// itself a few times a second and cleared before any message and at the end.
class TerminalProgress : public ProgressSink {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kShowAfter{1000};
    static constexpr std::chrono::milliseconds kRewriteEvery{150};

    /// Writes to the terminal at `fd`, `width` columns wide (0: asks the terminal each time).
    explicit TerminalProgress(int fd, Clock clock = std::chrono::steady_clock::now, int width = 0);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    bool report(int done, int total, const std::string& path) override;
    void runEnded() override { clear(); }
    /// Takes the line away, so that a message starts on a clean line.
    void clear();

    /// Whether `fd` is a terminal that the progress may be written to.
    static bool wanted(int fd);

private:
    void write(const std::string& text) const;
    int columns() const;

    int fd_;
    Clock clock_;
    int width_;
    std::chrono::steady_clock::time_point due_;
    std::size_t shown_ = 0;  // the columns the line on the terminal takes
    bool started_ = false;
};
