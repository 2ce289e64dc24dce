#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QWidget>

#include "platform/file_dialog.h"

namespace test {

/// A file dialog that answers from a script: the chosen full paths, or a cancel (nullopt), and
/// records what each showing asked for.
class ScriptedDialog : public CommonDialog {
  public:
    struct Shown {
        bool open;
        std::uint32_t flags;
        std::string filter;
        std::int16_t maxFileSize;
    };

    std::deque<std::optional<std::vector<std::string>>> choices;
    std::vector<Shown> shown;

  protected:
    std::optional<std::vector<std::string>> choose(const Request& request) override;
};

/// Drives real modal widgets: arm it before the call that opens one. Its timers end with it.
class ModalDriver {
  public:
    /// Runs act on the next modal widget once it is open. A modal still open well after the
    /// timeout is closed and the test fails, rather than hanging.
    void whenOpens(std::function<void(QWidget*)> act, int timeoutMs = 5000);

  private:
    QObject timers_;
};

/// Keeps the process's current directory as it was around one test.
class KeepCurrentDirectory {
  public:
    KeepCurrentDirectory();
    ~KeepCurrentDirectory();

  private:
    std::string saved_;
};

}  // namespace test
