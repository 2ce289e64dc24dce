#include "system/signal_cleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/process_end.h"

namespace {

constexpr std::size_t kLongestName = 63;
constexpr int kNone = -1;

// Shared with the signal handler, which may take nothing but a lock-free atomic and the bytes it
// guards: a name is written only while no folder is held.
std::atomic<int> heldFolder{kNone};
char heldName[kLongestName + 1];
static_assert(std::atomic<int>::is_always_lock_free);

// The output made empty for a run, by the same rule: taken only while it is still that empty
// file, never what another put at its name since.
std::atomic<int> madeFolder{kNone};
char madeName[NAME_MAX + 1];
FileIdentity madeIdentity;

void removeMadeIfUntouched() {
    const int folder = madeFolder.exchange(kNone);
    struct stat status {};
    if (folder != kNone && ::fstatat(folder, madeName, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_size == 0 && status.st_dev == madeIdentity.device &&
        status.st_ino == madeIdentity.inode) {
        ::unlinkat(folder, madeName, 0);
    }
}

extern "C" void removeHeldAndEnd(int signal) {
    const int saved = errno;
    const int folder = heldFolder.exchange(kNone);
    if (folder != kNone) {
        ::unlinkat(folder, heldName, 0);
    }
    removeMadeIfUntouched();
    errno = saved;
    // Told before the end, which a thread held by a share may keep from coming.
    process_end::tellEndBySignal(signal);
    // The handler was reset as it was entered: once this returns, the default action ends the
    // process with this signal, as a parent expects to see.
    ::raise(signal);
}

}  // namespace

namespace signal_cleanup {

void install() {
    struct sigaction action {};
    action.sa_handler = removeHeldAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

void hold(int folder, const std::string& name) {
    heldFolder.store(kNone);
    if (name.size() > kLongestName) {
        return;  // never: the names held are ours
    }
    std::memcpy(heldName, name.c_str(), name.size() + 1);
    heldFolder.store(folder);
}

void release(int folder) {
    int expected = folder;
    heldFolder.compare_exchange_strong(expected, kNone);
}

void holdMade(int folder, const std::string& name, const FileIdentity& identity) {
    madeFolder.store(kNone);
    if (name.size() > NAME_MAX) {
        return;  // never: the system made it
    }
    std::memcpy(madeName, name.c_str(), name.size() + 1);
    madeIdentity = identity;
    madeFolder.store(folder);
}

void releaseMade() {
    madeFolder.store(kNone);
}

Deferred::Deferred() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&ending, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

Deferred::~Deferred() {
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace signal_cleanup
