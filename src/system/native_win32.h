#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// How Windows spells what the system layer's shared headers name: an open file, an error, a
// path; without <windows.h>, which the core's other files need not see.

/// An open file as the system gives it: a HANDLE from CreateFileW, with the sharing a run needs
/// (others may delete or rename the file), which the C library's descriptors cannot ask for.
struct FileTraits {
    using Native = void*;  // HANDLE
    static Native none() { return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)); }
    static void free(Native handle);
};

/// An error as the system numbers it: GetLastError's value, a DWORD.
using NativeError = unsigned long;

/// A name in the core's bytes (UTF-8) as the system's path.
inline std::filesystem::path nativePath(const std::string& name) {
    return {std::u8string(name.begin(), name.end())};
}

/// A name in the core's bytes as single-byte text in the given code page, "?" for a character it
/// lacks; UTF-8 ones (65001) keep the name as it is.
std::string inCodePage(const std::string& name, unsigned codePage);

namespace file_io {

/// The characters that end a folder's name in a path.
inline constexpr std::string_view kSeparators = "\\/";
/// Of a file's time units (100 ns since 1601), one second.
inline constexpr std::int64_t kTimeUnitsPerSecond = 10'000'000;
/// Whether versionAt tells the identity: the query by name does not.
inline constexpr bool kVersionHasIdentity = false;

}  // namespace file_io
