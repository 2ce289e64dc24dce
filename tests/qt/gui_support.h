#pragma once

#include <functional>

#include <QObject>
#include <QWidget>

namespace test {

/// Drives real modal widgets: arm it before the call that opens one. Its timers end with it.
class ModalDriver {
public:
    /// Runs act on the next modal widget once it is open. A modal still open well after the
    /// timeout is closed and the test fails, rather than hanging.
    void whenOpens(const std::function<void(QWidget*)>& act, int timeoutMs = 5000);

private:
    QObject timers_;
};

}  // namespace test
