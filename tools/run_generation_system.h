#pragma once

#include <string>
#include <vector>

// What the driver does differently on each system, in run_generation_posix.cpp and
// run_generation_win32.cpp.

/// Readies the process before anything is read or written: standard descriptors, signals and
/// line ends as scripts reading the driver expect.
void prepareProcess();

/// The arguments in the core's bytes: on Windows the UTF-8 of what the user typed, whatever the
/// code page, so that every name opens as the window's would.
std::vector<std::string> argumentsOf(int argc, char** argv);

/// Names the program as getopt's own messages name it: `argv` is main's; mingw-w64's getopt
/// reads the C library's copy.
void nameProgram(char** argv, char* name);
