#pragma once

#include <cstdint>
#include <string>

#include "system/system_error.h"

// The system's errors as the user is told them: their words, and the failure numbers they are
// reported with. Each system's half is file_errors_posix.cpp or file_errors_win32.cpp.
namespace file_io {

/// The error the system call that just failed left, with its words.
SystemError lastError();
/// The system's error numbered `code`, with its words; an unknown 0 reads as an I/O error.
SystemError errorOf(NativeError code);
/// Whether an input that failed to open with `error` counts as not there, as an existence test
/// would see it.
bool isMissing(const SystemError& error, const std::string& path);
/// The failure number for a file that would not open for reading or writing.
std::int32_t openFailureNumber(const SystemError& error, bool reading);
/// The failure number for a write or close of the output that failed.
std::int32_t writeFailureNumber(const SystemError& error);
/// Throws the failure of a file that would not open, naming it and the system's words.
[[noreturn]] void failOpen(const std::string& path, bool reading, const SystemError& error);
/// The same for a reason of the program's own, such as "not a regular file".
[[noreturn]] void failOpen(const std::string& path, bool reading, const std::string& reason);
/// Throws the failure of a read of an input that failed.
[[noreturn]] void failRead(const std::string& path, const SystemError& error);
/// Throws the failure of a write or close of the output.
[[noreturn]] void failWrite(const std::string& path, const SystemError& error);

}  // namespace file_io
