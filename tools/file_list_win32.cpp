#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "file_list.h"
#include "name_splitter.h"
#include "system/file_io.h"
#include "system/utf16_win32.h"

namespace file_list {
namespace {

// Reads through `more` (bytes into a buffer: how many, 0 at the end, -1 with the reason set).
template <typename Read>
std::optional<std::string> readAll(Read more, bool nulSeparated, std::vector<std::string>& names) {
    Splitter splitter(nulSeparated ? '\0' : '\n', names);
    std::string chunk(std::size_t{64} * 1024, '\0');
    std::string why;
    for (;;) {
        const long long got = more(chunk.data(), chunk.size(), why);
        if (got < 0) {
            return why;
        }
        if (got == 0) {
            return splitter.finish() ? std::nullopt : std::optional(splitter.why());
        }
        if (!splitter.take({chunk.data(), static_cast<std::size_t>(got)})) {
            return splitter.why();
        }
    }
}

std::optional<std::string> fromStandardInput(bool nulSeparated, std::vector<std::string>& names) {
    _setmode(0, _O_BINARY);  // a CR before the LF would be part of the name otherwise
    return readAll(
        [](char* into, std::size_t size, std::string& why) -> long long {
            const int got = ::_read(0, into, static_cast<unsigned>(size));
            if (got < 0) {
                why = "it cannot be read";
            }
            return got;
        },
        nulSeparated, names);
}

// Only a file: a folder, a console or a device has no end a list can be read to.
std::optional<std::string> fromFile(const std::string& path, bool nulSeparated,
                                    std::vector<std::string>& names) {
    if (file_io::isFolder(path)) {
        return std::string("it is a folder");
    }
    auto list = file_io::tryOpenForReading(path);
    if (!list) {
        return systemTextOf(list.error().code);
    }
    const auto status = file_io::statusOf(*list);
    if (!status) {
        return systemTextOf(status.error().code);
    }
    if (status->kind == file_io::FileKind::Folder) {
        return std::string("it is a folder");
    }
    if (status->kind != file_io::FileKind::Regular) {
        return std::string("it is a device, not a file");
    }
    return readAll(
        [&](char* into, std::size_t size, std::string& why) -> long long {
            const auto got = file_io::readSome(*list, into, size);
            if (!got) {
                why = systemTextOf(got.error().code);
                return -1;
            }
            return static_cast<long long>(*got);
        },
        nulSeparated, names);
}

}  // namespace

std::optional<std::string> append(const std::string& path, bool nulSeparated,
                                  std::vector<std::string>& names) {
    const std::size_t before = names.size();
    const std::optional<std::string> why =
        path == "-" ? fromStandardInput(nulSeparated, names) : fromFile(path, nulSeparated, names);
    // Lists made on Windows end their lines CR LF; no Windows name holds a CR.
    for (auto name = names.begin() + static_cast<std::ptrdiff_t>(before); name != names.end();
         ++name) {
        if (!nulSeparated && name->ends_with('\r')) {
            name->pop_back();
        }
    }
    if (why) {
        return "cannot read " + described(path) + ": " + *why;
    }
    return std::nullopt;
}

}  // namespace file_list
