/*
 * Appends the names a list holds, read from a path or standard input, to the caller's vector.
 * append opens a path without waiting for a FIFO's writer, refusalOf checks the status and turns
 * blocking back on, and readAll passes the bytes in 64 KiB chunks to a Splitter until end of
 * input. Any refusal comes back prefixed with "cannot read" and the described path.
 */
#include "file_list.h"
#include "name_splitter.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_list {
namespace {

// Opened without waiting for a FIFO's writer, then read as any file: a FIFO without a writer
// reads as empty at once. A status that refuses the list gives its reason.
std::optional<std::string> refusalOf(int list, const std::string& path) {
    struct stat status {};
    if (::fstat(list, &status) != 0) {
        return std::string(std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return std::string("it is a folder");
    }
    // A terminal is a device too, but as standard input it is where the list is typed, so it is
    // let through.
    const bool typed = path == "-" && ::isatty(list) == 1;
    if (!typed && !S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode)) {
        return std::string("it is a device, not a file");  // /dev/zero would never end
    }
    const int flags = ::fcntl(list, F_GETFL);
    // Blocking is turned back on so that a read waits for data from a writer instead of failing
    // with EAGAIN.
    if (flags < 0 || ::fcntl(list, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

std::optional<std::string> readAll(int list, bool nulSeparated, std::vector<std::string>& names) {
    Splitter splitter(nulSeparated ? '\0' : '\n', names);
    std::string chunk(std::size_t{64} * 1024, '\0');
    for (;;) {
        const ssize_t got = ::read(list, chunk.data(), chunk.size());
        // An interrupted read has lost nothing and is retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::string(std::strerror(errno));
        }
        if (got == 0) {
            // At end of input the splitter's finish has the last word, and its reason becomes the
            // refusal.
            return splitter.finish() ? std::nullopt : std::optional(splitter.why());
        }
        if (!splitter.take({chunk.data(), static_cast<std::size_t>(got)})) {
            return splitter.why();
        }
    }
}

}  // namespace

std::optional<std::string> append(const std::string& path, bool nulSeparated,
                                  std::vector<std::string>& names) {
    const bool standardInput = path == "-";
    const int list =
        standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (list < 0) {
        return "cannot read " + described(path) + ": " + std::strerror(errno);
    }
    std::optional<std::string> why = refusalOf(list, path);
    if (!why) {
        why = readAll(list, nulSeparated, names);
    }
    // Standard input belongs to the process and stays open.
    if (!standardInput) {
        ::close(list);  // read only: nothing to lose
    }
    if (why) {
        return "cannot read " + described(path) + ": " + *why;
    }
    return std::nullopt;
}

}  // namespace file_list
