#include <cerrno>

#include <sys/ioctl.h>
#include <unistd.h>

#include "terminal_progress.h"

bool TerminalProgress::wanted(int fd) {
    return ::isatty(fd) == 1;
}

int TerminalProgress::columns() const {
    if (width_ > 0) {
        return width_;
    }
    winsize size{};
    return ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

// A terminal that takes no more has nowhere to be told of it: the run goes on without the line.
void TerminalProgress::write(const std::string& text) const {
    std::size_t wrote = 0;
    while (wrote < text.size()) {
        const ssize_t some = ::write(fd_, text.data() + wrote, text.size() - wrote);
        if (some < 0 && errno == EINTR) {
            continue;
        }
        if (some <= 0) {
            return;
        }
        wrote += static_cast<std::size_t>(some);
    }
}
