#pragma once

#include <optional>
#include <string>
#include <thread>
#include <vector>

/// Rows for standard output, as `-o -` asks: the run writes into a pipe whose other end is
/// copied to descriptor 1 as it is, so that whatever standard output is (a terminal, a pipe, a
/// file opened for appending) it is written, never replaced.
class StandardOutput {
public:
    StandardOutput() = default;
    ~StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    /// Starts the copy; false with errno set when no pipe can be made.
    bool start();
    /// The name the run writes its rows to.
    const std::string& path() const { return path_; }
    /// Once the run has closed its output: waits for the copy to end. Why it failed, if it did.
    std::optional<std::string> finish();

    /// Why rows cannot go to standard output on this system, if they cannot.
    static std::optional<std::string> refusal();
    /// Whether standard output is a file that is one of folder + names, the run's inputs.
    static bool isAnInput(const std::string& folder, const std::vector<std::string>& names);

private:
    void copy();

    // Of the pipe, which Windows leaves out.
    [[maybe_unused]] int read_ = -1;
    [[maybe_unused]] int write_ = -1;
    std::string path_;
    std::thread copier_;
    [[maybe_unused]] int error_ = 0;  // the first write that failed; the rest is read and dropped
};
