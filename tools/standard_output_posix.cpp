#include "standard_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::string> StandardOutput::refusal() {
    return std::nullopt;
}

StandardOutput::~StandardOutput() {
    (void)finish();
}

bool StandardOutput::start() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    read_ = ends[0];
    write_ = ends[1];
    // The system opens the pipe itself by this name; the output's open takes it as a FIFO.
    path_ = "/proc/self/fd/" + std::to_string(write_);
    copier_ = std::thread([this] { copy(); });
    return true;
}

std::optional<std::string> StandardOutput::finish() {
    if (write_ >= 0) {
        ::close(write_);  // with the run's own open gone, the copy reads the end
        write_ = -1;
    }
    if (copier_.joinable()) {
        copier_.join();
    }
    if (read_ >= 0) {
        ::close(read_);
        read_ = -1;
    }
    if (error_ != 0) {
        return "cannot write to standard output: " + std::string(std::strerror(error_));
    }
    return std::nullopt;
}

// Reads to the end even once standard output has failed, so that the run never waits on a full
// pipe; what it then reads has nowhere to go.
void StandardOutput::copy() {
    std::string chunk(std::size_t{64} * 1024, '\0');
    for (;;) {
        const ssize_t got = ::read(read_, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (got < 0 && error_ == 0) {
                error_ = errno;
            }
            break;
        }
        for (ssize_t wrote = 0; wrote < got && error_ == 0;) {
            const ssize_t some =
                ::write(STDOUT_FILENO, chunk.data() + wrote, static_cast<std::size_t>(got - wrote));
            if (some < 0 && errno == EINTR) {
                continue;
            }
            if (some <= 0) {
                error_ = some < 0 ? errno : EIO;
                break;
            }
            wrote += some;
        }
    }
}

bool StandardOutput::isAnInput(const std::string& folder, const std::vector<std::string>& names) {
    struct stat output {};
    if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISREG(output.st_mode)) {
        return false;
    }
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        struct stat input {};
        return ::stat((folder + name).c_str(), &input) == 0 && input.st_dev == output.st_dev &&
               input.st_ino == output.st_ino;
    });
}
