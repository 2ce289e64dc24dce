/*
 * On POSIX the C library's arguments already hold the core's bytes, so they are copied as given.
 */
#include "run_generation_system.h"
#include "system/file_io.h"
#include "system/signal_cleanup.h"

void prepareProcess() {
    ignoreWriteSignals();
    signal_cleanup::install();
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
    return {argv, argv + argc};
}

void nameProgram(char** argv, char* name) {
    argv[0] = name;
}
