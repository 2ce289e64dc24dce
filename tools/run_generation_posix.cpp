#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "run_generation_system.h"
#include "system/file_io.h"
#include "system/signal_cleanup.h"

namespace {

// A descriptor 0, 1 or 2 closed at start would be the next file's: the output would get the
// message lines. Taken by a read-only placeholder, a print to it fails as it should.
void keepStandardDescriptorsTaken() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            ::open("/dev/null", O_RDONLY);  // takes the lowest free descriptor, this one
        }
    }
}

}  // namespace

void prepareProcess() {
    keepStandardDescriptorsTaken();
    ignoreWriteSignals();
    signal_cleanup::install();
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
    return {argv, argv + argc};
}

void nameProgram(char** argv, char* name) {
    argv[0] = name;
}
