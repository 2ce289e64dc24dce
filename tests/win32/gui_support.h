#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <windows.h>

namespace test {

// Finds a window of the common dialog class with the given title and acts on it, from a thread
// of its own while the test's thread waits inside the modal loop.
class DialogDriver {
public:
    DialogDriver(const wchar_t* title, std::function<void(HWND)> act)
        : thread_([this, title, act = std::move(act)] {
              for (int tries = 0; tries < 500 && !done_; ++tries) {
                  if (const HWND found = ::FindWindowW(L"#32770", title)) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(200));
                      act(found);
                      done_ = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~DialogDriver() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace test
