#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_choice/common_dialog.h"
#include "generation/run_outcome.h"
#include "messages/messages.h"
#include "messages/progress.h"

/// Messages as GoogleTest prints them when an expectation fails: every field, readable.
void PrintTo(const Message& message, std::ostream* out);
void PrintTo(const RunOutcome& outcome, std::ostream* out);

namespace test {

/// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// The folder as the program's input folder: with its separator at the end.
    std::string folder() const;
    /// A path in the folder, in the core's bytes (UTF-8 on Windows).
    std::string file(const std::string& name) const;

private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

/// Records every message; answers Yes/No questions from a script and fails the test when a
/// question comes that the script did not expect, or when scripted answers are left unused.
class ScriptedMessages : public MessageService {
public:
    explicit ScriptedMessages(std::deque<Answer> answers = {}) : answers_(std::move(answers)) {}
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;
    Answer ShowMessage(const Message& message) override;
    /// More answers for the questions still to come.
    void answer(Answer next) { answers_.push_back(next); }

    std::vector<Message> shown;
    /// When set, called with each message as it comes: what a test looks at while it shows.
    std::function<void(const Message&)> watch;

private:
    std::deque<Answer> answers_;
};

/// Records every report of a run and its end; stops the run at the report numbered `stopAt`
/// (from 1), or where `act`, called with each report's count of files done, returns false.
class RecordingProgress : public ProgressSink {
public:
    struct Told {
        int done;
        int total;
        std::string path;
        bool operator==(const Told&) const = default;
    };
    bool report(int done, int total, const std::string& path) override;
    void runEnded() override;

    std::vector<Told> told;
    int stopAt = 0;  // 0: none
    std::function<bool(int done)> act;
    /// When set, called as the run ends, before the message that ends it.
    std::function<void()> ended;
};

/// A file dialog that answers from a script: the chosen full paths, or a cancel (nullopt), and
/// records what each showing asked for.
class ScriptedDialog : public CommonDialog {
public:
    struct Shown {
        bool open;
        std::uint32_t flags;  // as the choice set Flags
        std::string filter;
        std::int16_t maxFileSize;
        std::uint32_t givenFlags;  // as the dialog itself was given them
    };

    std::deque<std::optional<std::vector<std::string>>> choices;
    std::vector<Shown> shown;

protected:
    std::optional<std::vector<std::string>> choose(const Request& request) override;
};

/// Keeps the process's current directory as it was around one test.
class KeepCurrentDirectory {
public:
    KeepCurrentDirectory();
    ~KeepCurrentDirectory();

private:
    std::filesystem::path saved_;
};

/// How many file descriptors (on Windows, handles) the process holds; -1 where the platform does
/// not tell.
int openDescriptorCount();

/// A path in the core's bytes: UTF-8 on Windows, the system's bytes elsewhere.
std::string bytesOf(const std::filesystem::path& path);

/// Makes a FIFO; false where there are none (Windows).
bool makeFifo(const std::string& path);

/// Makes a symbolic link at `link` to `target`; false where the system will not.
bool makeSymlink(const std::string& target, const std::string& link);

}  // namespace test

// For the tests of what only POSIX systems have: FIFOs, devices, signals, links for everyone.
#ifdef _WIN32
#define SKIP_WITHOUT_POSIX(why) GTEST_SKIP() << "POSIX only: " << why
#else
#define SKIP_WITHOUT_POSIX(why) static_cast<void>(0)
#endif
