#include "terminal_progress.h"

#include <algorithm>

namespace {

// The bytes of `text` that fit in `columns`, a character not cut in two; each character is
// taken as one column, which a wide one overshoots by one.
std::string fitted(const std::string& text, std::size_t columns, std::size_t& used) {
    std::size_t end = 0;
    used = 0;
    while (end < text.size() && used < columns) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
            ++end;
        }
        ++used;
    }
    return text.substr(0, end);
}

}  // namespace

TerminalProgress::TerminalProgress(int fd, Clock clock, int width)
    : fd_(fd), clock_(std::move(clock)), width_(width), due_(clock_() + kShowAfter) {}

TerminalProgress::~TerminalProgress() {
    clear();
}

bool TerminalProgress::report(int done, int total, const std::string& path) {
    const auto now = clock_();
    if (now < due_) {
        return true;
    }
    due_ = now + kRewriteEvery;
    const std::string line = "quillet-convert: " + std::to_string(done) + " of " +
                             std::to_string(total) + " files, " + path;
    // One column left free: a line that fills the terminal would wrap at its last character.
    const int width = columns();
    std::size_t used = 0;
    std::string text = "\r" + fitted(line, static_cast<std::size_t>(std::max(width - 1, 1)), used);
    if (used < shown_) {
        text.append(shown_ - used, ' ');  // what the longer line before left behind
    }
    write(text);
    shown_ = std::max(shown_, used);
    started_ = true;
    return true;
}

void TerminalProgress::clear() {
    if (!started_) {
        return;
    }
    write("\r" + std::string(shown_, ' ') + "\r");
    shown_ = 0;
    started_ = false;
}
