/*
 * The Windows side of the driver. It switches standard output and error to binary so no CR is
 * added to lines, and it rebuilds the arguments as UTF-8 from the wide command line.
 */
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "run_generation_system.h"
#include "system/file_io.h"
#include "system/file_io_win32.h"
#include "system/utf16_win32.h"

void prepareProcess() {
    ignoreWriteSignals();
    // Lines end with LF on every system, as scripts reading them expect.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> argumentsOf(int /*argc*/, char** /*argv*/) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    const LocalMemory owned(wide);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(utf8Of(wide[i]));
    }
    return arguments;
}

void nameProgram(char** argv, char* name) {
    argv[0] = name;
    // The C library's own copy is set as well, for a getopt that reads it instead of main's argv.
    __argv[0] = name;
}
