#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main_window/messages.h"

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
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

/// Records every message; answers Yes/No questions from a script and fails the test when a
/// question comes that the script did not expect.
class ScriptedMessages : public MessageService {
  public:
    explicit ScriptedMessages(std::deque<Answer> answers = {}) : answers_(std::move(answers)) {}
    Answer ShowMessage(const Message& message) override;

    std::vector<Message> shown;

  private:
    std::deque<Answer> answers_;
};

/// How many file descriptors the process holds; -1 where the platform does not tell.
int openDescriptorCount();

}  // namespace test
