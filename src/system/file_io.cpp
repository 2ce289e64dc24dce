#include "system/file_io.h"

#include <new>

#include "messages/messages.h"

std::string folderOf(const std::string& path) {
    const auto separator = path.find_last_of(file_io::kSeparators);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string nameOf(const std::string& path) {
    return path.substr(folderOf(path).size());
}

namespace file_io {

bool isFolder(const std::string& path) {
    return kindAt(path) == FileKind::Folder;
}

void failOpen(const std::string& path, bool reading, const SystemError& error) {
    const char* what = reading ? "Cannot open input file " : "Cannot create output file ";
    throw Failure(openFailureNumber(error, reading), what + path + ": " + error.text);
}

void failOpen(const std::string& path, bool reading, const std::string& reason) {
    const char* what = reading ? "Cannot open input file " : "Cannot create output file ";
    throw Failure(failure_number::kPathFileAccess, what + path + ": " + reason);
}

void failRead(const std::string& path, const SystemError& error) {
    throw Failure(failure_number::kDeviceIo, "Cannot read input file " + path + ": " + error.text);
}

void failWrite(const std::string& path, const SystemError& error) {
    throw Failure(writeFailureNumber(error),
                  "Cannot write output file " + path + ": " + error.text);
}

Bytes allocate(std::size_t size) {
    Bytes bytes(static_cast<char*>(std::malloc(size)));
    if (!bytes) {
        throw std::bad_alloc();
    }
    return bytes;
}

void grow(Bytes& bytes, std::size_t size) {
    auto* larger = static_cast<char*>(std::realloc(bytes.get(), size));
    if (larger == nullptr) {
        throw std::bad_alloc();
    }
    (void)bytes.release();
    bytes.reset(larger);
}

}  // namespace file_io
