/*
 * Path splitting shared by both systems, a folder test built on kindAt, and malloc buffers that
 * throw bad_alloc instead of holding null.
 */
#include "system/file_io.h"

#include <new>

#include "messages/messages.h"

std::string folderOf(const std::string& path) {
    const auto separator = path.find_last_of(file_io::kSeparators);
    // For example, "a/b.txt" has its separator at 1 and gives "a/", and nameOf then cuts "b.txt"
    // at that length.
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string nameOf(const std::string& path) {
    return path.substr(folderOf(path).size());
}

namespace file_io {

bool isFolder(const std::string& path) {
    return kindAt(path) == FileKind::Folder;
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
