/*
 * Tests win32::createWindow and its UniqueWindow owner against a handler that records each message
 * and window handle it is told of and answers none. The tests cover four cases: the handler hears
 * the creation messages for the new window; it hears nothing once the owner resets; a window
 * destroyed before its owner lets go is not touched again; and a failed control creation comes out
 * as a Failure that carries the system's reason.
 */
#include "win32/window.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/messages.h"

namespace {

// Records which messages reached it; answers none of them.
class RecordingHandler : public win32::MessageHandler {
public:
    std::optional<LRESULT> handle(HWND window, UINT message, WPARAM /*w*/, LPARAM /*l*/) override {
        seen.push_back(message);
        windows.push_back(window);
        return std::nullopt;
    }
    bool saw(UINT message) const {
        return std::find(seen.begin(), seen.end(), message) != seen.end();
    }

    std::vector<UINT> seen;
    std::vector<HWND> windows;
};

TEST(Win32WindowTest, ItsHandlerHearsFromCreationOnAndNotAfterItsOwnerLetsGo) {
    RecordingHandler handler;
    win32::UniqueWindow window = win32::createWindow({.style = WS_OVERLAPPED}, handler);
    ASSERT_NE(window, nullptr);
    // WM_NCCREATE comes before WM_CREATE during creation, so seeing it shows that the handler is
    // attached before createWindow returns.
    EXPECT_TRUE(handler.saw(WM_NCCREATE));
    EXPECT_TRUE(handler.saw(WM_CREATE));
    for (const HWND told : handler.windows) {
        EXPECT_EQ(told, window.get());
    }
    // Cleared so that only messages sent during the reset are counted.
    handler.seen.clear();
    window.reset();
    EXPECT_TRUE(handler.seen.empty()) << "the handler heard its window go after its owner did";
}

TEST(Win32WindowTest, AWindowClosedFirstIsLeftAloneByItsOwner) {
    RecordingHandler handler;
    win32::UniqueWindow window = win32::createWindow({.style = WS_OVERLAPPED}, handler);
    const HWND made = window.get();
    ::DestroyWindow(made);
    EXPECT_TRUE(handler.saw(WM_DESTROY));
    EXPECT_TRUE(handler.saw(WM_NCDESTROY));
    EXPECT_EQ(::GetWindowLongPtrW(made, GWLP_USERDATA), 0);
    handler.seen.clear();
    // The window is already gone, so the owner's reset must send the handler nothing at all.
    window.reset();
    EXPECT_TRUE(handler.seen.empty());
}

TEST(Win32WindowTest, AFailedCallIsAFailureWithTheSystemsReason) {
    RecordingHandler handler;
    const win32::UniqueWindow window = win32::createWindow({.style = WS_OVERLAPPED}, handler);
    try {
        // No class by this name is registered, so the control cannot be made and createControl is
        // expected to throw rather than return a null window.
        win32::createControl(window.get(), {.type = L"QuilletNoSuchClass"});
        FAIL() << "a control of no class was made";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), failure_number::kInternalError);
        const std::string prefix = "Cannot create a control of the window: ";
        const std::string description = failure.description();
        ASSERT_TRUE(description.starts_with(prefix)) << description;
        // The words for ERROR_CANNOT_FIND_WND_CLASS: Wine's, and Windows' own.
        const std::string reason = description.substr(prefix.size());
        EXPECT_TRUE(reason == "Class does not exist." || reason == "Cannot find window class.")
            << description;
    }
}

}  // namespace
