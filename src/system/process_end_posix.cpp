#include "system/process_end.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The child's word, written whole in one write: how it ends, and its status or signal.
constexpr char kExited = 'x';
constexpr char kSignalled = 's';
using Report = std::array<char, 2>;

// The child's end of the pipe, for its signal handler too.
std::atomic<int> reportTo{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Passed on to the work when a process sends them to the process started.
constexpr std::array kPassedOn{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void tell(char how, int value) {
    const int to = reportTo.load();
    const Report report{how, static_cast<char>(value)};
    while (to >= 0 && ::write(to, report.data(), report.size()) < 0 && errno == EINTR) {
    }
}

bool ignored(int signal) {
    struct sigaction now {};
    return ::sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// A descriptor 0, 1 or 2 closed at start would be the next file's: the output would get the
// messages. Taken by a read-only placeholder, a print to it fails as it should.
void takeStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            ::open("/dev/null", O_RDONLY);  // takes the lowest free descriptor, this one
        }
    }
}

// Puts /dev/null in the place of descriptor `fd`, or closes it where there is none.
void nullOut(int fd) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
        ::close(fd);
    } else if (null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
}

// So that a reader of the program's output (a pipe, `$(...)`) meets its end, whoever still
// holds this process.
void letGoOfStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        nullOut(fd);
    }
}

// Why standard output failed at its end, or 0. A share or a full disk may tell a failed write
// only at the last close, which this is: the process started has let go of its copy.
int endStandardOutput() {
    errno = 0;
    int error = std::fflush(stdout) == 0 ? 0 : (errno != 0 ? errno : EIO);
    const int last = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    nullOut(STDOUT_FILENO);
    if (last >= 0 && ::close(last) != 0 && errno != EINTR && error == 0) {
        error = errno;
    }
    return error;
}

// The work's last step: its standard descriptors closed, then its word to the process started.
// Rows lost at the last close are a failure whatever the run's own end was, unless one was
// told already.
[[noreturn]] void endWork(const char* program, int status) {
    if (const int error = endStandardOutput(); error != 0 && status != 1) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
                     std::strerror(error));
        status = 1;
    }
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();  // _exit skips the check that exit makes
#endif
    std::fflush(stderr);
    letGoOfStandardDescriptors();
    tell(kExited, status);
    ::_exit(status);
}

// Ends this process by `signal`, as the work ended, with no core of its own: the work's is the
// one that tells.
[[noreturn]] void endBySignal(int signal) {
    struct rlimit core {};
    if (::getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = 0;
        ::setrlimit(RLIMIT_CORE, &core);
    }
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);  // a signal that does not end a process
}

[[noreturn]] void endAs(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        endBySignal(WTERMSIG(waitStatus));
    }
    ::_exit(WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1);
}

// What the process started watches for, blocked from before the fork so that none is missed.
struct Watched {
    sigset_t signals;
    sigset_t before;
    struct sigaction childEnds;  // SIGCHLD's disposition as it was, which the work keeps
};

Watched watch() {
    Watched watched{};
    sigemptyset(&watched.signals);
    sigaddset(&watched.signals, SIGCHLD);
    sigaddset(&watched.signals, SIGCONT);
    for (const int signal : kPassedOn) {
        if (!ignored(signal)) {  // one ignored at start stays ignored, by the work too
            sigaddset(&watched.signals, signal);
        }
    }
    ::sigprocmask(SIG_BLOCK, &watched.signals, &watched.before);
    // An ignored SIGCHLD would reap the child unseen.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &plain, &watched.childEnds);
    return watched;
}

void unwatch(const Watched& watched) {
    ::sigaction(SIGCHLD, &watched.childEnds, nullptr);
    ::sigprocmask(SIG_SETMASK, &watched.before, nullptr);
}

// The child, stopped alone (SIGTTOU, a SIGSTOP sent to it), stops this process too, so that the
// shell sees the job stopped; the SIGCONT that goes on with it is passed on. The wait status
// once the child has ended.
std::optional<int> followChild(pid_t child) {
    int how = 0;
    if (::waitpid(child, &how, WNOHANG | WUNTRACED) != child) {
        return std::nullopt;
    }
    if (WIFSTOPPED(how)) {
        ::raise(WSTOPSIG(how));
        return std::nullopt;
    }
    return how;
}

// Signals from the terminal's keys reach the child in the same process group already; those a
// process sends to the process started are passed on, once. A hangup is told to the session's
// leader alone, which the process started is when a terminal's window started it.
void passOn(const signalfd_siginfo& info, pid_t child) {
    const int signal = static_cast<int>(info.ssi_signo);
    const bool sent =
        info.ssi_code == SI_USER || info.ssi_code == SI_QUEUE || info.ssi_code == SI_TKILL;
    if (static_cast<pid_t>(info.ssi_pid) != child &&
        (sent || signal == SIGCONT || signal == SIGHUP)) {
        ::kill(child, signal);
    }
}

// Takes the signals waiting; the wait status once the child has ended.
std::optional<int> takeSignals(int signals, pid_t child, std::optional<int> ended) {
    signalfd_siginfo info{};
    while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGCHLD) {
            if (!ended) {
                ended = followChild(child);
            }
        } else if (!ended) {
            passOn(info, child);
        }
    }
    return ended;
}

// After its word the child's own end follows at once, unless a share holds it: waited for up to
// kEndWaited, so that a caller's measure of this process's time and memory takes in the work's,
// and no descriptor of the work outlives the status.
constexpr std::chrono::milliseconds kEndWaited{500};

void awaitChildsEnd(pid_t child, int signals, std::optional<int>& ended) {
    const auto until = std::chrono::steady_clock::now() + kEndWaited;
    while (signals >= 0 && !ended) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd wait{signals, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) == 0) {
            return;
        }
        ended = takeSignals(signals, child, ended);
    }
}

// The process started: waits for the child's word, and ends as it says, whatever still holds
// the child; without a word, as the child ended.
[[noreturn]] void waitForWork(pid_t child, int reportFrom, const Watched& watched) {
    letGoOfStandardDescriptors();
    const int signals = ::signalfd(-1, &watched.signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0) {
        unwatch(watched);  // then the signals end this process, and the child with it
    }
    std::optional<int> ended;
    for (;;) {
        std::array<pollfd, 2> waits{pollfd{reportFrom, POLLIN, 0}, pollfd{signals, POLLIN, 0}};
        // Once the child has ended its word is there already; a process it made may still
        // hold the pipe.
        const int ready = ::poll(waits.data(), signals < 0 ? 1 : 2, ended ? 0 : -1);
        if (ready == 0) {
            endAs(*ended);
        }
        if (ready < 0) {
            continue;  // EINTR: only where the signals are not watched
        }
        if (waits[1].revents != 0) {
            ended = takeSignals(signals, child, ended);
        }
        if (waits[0].revents == 0) {
            continue;
        }
        Report report{};
        const ssize_t got = ::read(reportFrom, report.data(), report.size());
        if (got == static_cast<ssize_t>(report.size())) {
            const int value = static_cast<unsigned char>(report[1]);
            awaitChildsEnd(child, signals, ended);
            if (report[0] == kSignalled) {
                endBySignal(value);
            }
            ::_exit(value);
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // No word: the child ended before it could give one (SIGKILL, a crash).
        int how = 0;
        while (!ended && ::waitpid(child, &how, 0) < 0 && errno == EINTR) {
        }
        endAs(ended.value_or(how));
    }
}

}  // namespace

namespace process_end {

int runApart(int argc, char** argv, int (*body)(int, char**), const char* program) {
    takeStandardDescriptors();
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return body(argc, argv);
    }
    const Watched watched = watch();
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child > 0) {
        ::close(ends[1]);
        waitForWork(child, ends[0], watched);
    }
    unwatch(watched);
    if (child == 0) {
        // Whatever ends the process started (SIGKILL too) ends the work.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::raise(SIGKILL);
        }
        ::close(ends[0]);
        reportTo.store(ends[1]);
        endWork(program, body(argc, argv));
    }
    ::close(ends[0]);
    ::close(ends[1]);
    return body(argc, argv);  // no child: the work runs here, as alone
}

void tellEndBySignal(int signal) {
    const int saved = errno;
    tell(kSignalled, signal);
    errno = saved;
}

}  // namespace process_end
