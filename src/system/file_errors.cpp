/*
 * Builds and throws the Failure for a file that would not open, read or be written: its text names
 * the file and the reason, and its number follows the error's kind.
 */
#include "system/file_errors.h"

#include "messages/messages.h"

namespace file_io {

void failOpen(const std::string& path, bool reading, const SystemError& error) {
    const char* what = reading ? "Cannot open input file " : "Cannot create output file ";
    throw Failure(openFailureNumber(error, reading), what + path + ": " + error.text);
}

// A reason of the program's own always carries kPathFileAccess.
void failOpen(const std::string& path, bool reading, const std::string& reason) {
    const char* what = reading ? "Cannot open input file " : "Cannot create output file ";
    throw Failure(failure_number::kPathFileAccess, what + path + ": " + reason);
}

// Every read failure is kDeviceIo, whatever the error.
void failRead(const std::string& path, const SystemError& error) {
    throw Failure(failure_number::kDeviceIo, "Cannot read input file " + path + ": " + error.text);
}

void failWrite(const std::string& path, const SystemError& error) {
    throw Failure(writeFailureNumber(error),
                  "Cannot write output file " + path + ": " + error.text);
}

}  // namespace file_io
