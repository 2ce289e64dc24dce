#include "system/beside_files_posix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kPrefix = ".quillet-";
constexpr std::string_view kEnding = ".part";
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz234567";
constexpr std::size_t kRandomLetters = 12;
constexpr std::size_t kShownHost = 16;  // the names stay short, whatever the host is called

std::string firstLineOf(const char* file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string processSpace() {
    std::array<char, 64> link{};
    const ssize_t size = ::readlink("/proc/self/ns/pid", link.data(), link.size() - 1);
    return size > 0 ? std::string(link.data(), static_cast<std::size_t>(size)) : std::string();
}

// A host name alone does not tell hosts apart (many are "localhost" or "debian" on one share),
// nor process spaces (a Flatpak or a container keeps the host's name and numbers its processes
// anew): the host's part of the name is its short name, then a mark of its full name, its
// machine-id and its process space. Learnt once: it must not change between a name made and the
// sweep of the same process.
const std::string& hostPart() {
    static const std::string kPart = [] {
        std::array<char, HOST_NAME_MAX + 1> host{};
        if (::gethostname(host.data(), host.size() - 1) != 0) {
            host[0] = '\0';
        }
        const std::string full = host.data();
        const std::string marked =
            full + '\n' + firstLineOf("/etc/machine-id") + '\n' + processSpace();
        const std::uint32_t mark = std::accumulate(  // FNV-1a
            marked.begin(), marked.end(), std::uint32_t{2166136261u},
            [](std::uint32_t sum, char byte) {
                return (sum ^ static_cast<unsigned char>(byte)) * 16777619u;
            });
        std::string shown;
        for (const char c : full.substr(0, full.find('.'))) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '_';
            shown += plain ? c : '_';
        }
        shown.resize(std::min(shown.size(), kShownHost));
        std::array<char, 9> hex{};
        std::snprintf(hex.data(), hex.size(), "%08x", mark);
        return (shown.empty() ? std::string("host") : shown) + '+' + hex.data();
    }();
    return kPart;
}

std::string ourPrefix() {
    return std::string(kPrefix) + hostPart() + '-';
}

// The process number in a name that begins with `ours`, when the name is one of ours.
pid_t makerOf(std::string_view name, std::string_view ours) {
    if (!name.starts_with(ours) || !name.ends_with(kEnding)) {
        return 0;
    }
    name.remove_prefix(ours.size());
    name.remove_suffix(kEnding.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash > 10 || dash == std::string_view::npos || name[0] == '0' ||
        name.size() - dash - 1 != kRandomLetters ||
        name.substr(dash + 1).find_first_not_of(kLetters) != std::string_view::npos) {
        return 0;
    }
    long long process = 0;
    for (const char digit : name.substr(0, dash)) {
        if (digit < '0' || digit > '9') {
            return 0;
        }
        process = process * 10 + (digit - '0');
    }
    return process <= INT_MAX ? static_cast<pid_t>(process) : 0;
}

// Only a process the system says is not there: one of another user's answers EPERM and runs.
bool hasEnded(pid_t process) {
    return process != ::getpid() && ::kill(process, 0) != 0 && errno == ESRCH;
}

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

namespace beside_files {

std::string newName(pid_t maker) {
    std::random_device random;
    std::string name = ourPrefix() + std::to_string(maker) + '-';
    for (std::size_t letter = 0; letter < kRandomLetters; ++letter) {
        name += kLetters[random() % kLetters.size()];
    }
    return name + std::string(kEnding);
}

// A run's new file is of no use once its process has ended: the rows in it were never the
// output's. Only this user's regular files of one name, so that nothing else can be taken.
void removeLeftovers(int folder) {
    const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) {
        return;
    }
    const std::unique_ptr<DIR, CloseFolder> listing(::fdopendir(readable));
    if (!listing) {
        ::close(readable);
        return;
    }
    const std::string ours = ourPrefix();
    while (const dirent* entry = ::readdir(listing.get())) {
        const pid_t maker = makerOf(entry->d_name, ours);
        struct stat status {};
        if (maker > 0 && hasEnded(maker) &&
            ::fstatat(readable, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1) {
            ::unlinkat(readable, entry->d_name, 0);
        }
    }
}

}  // namespace beside_files
