#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// How POSIX spells what the system layer's shared headers name: an open file, an error, a path.

/// An open file as the system gives it: a descriptor, -1 when none.
// Each system has its own, and a build has one: cppcheck reads both.
// cppcheck-suppress ctuOneDefinitionRuleViolation
struct FileTraits {
    using Native = int;
    static constexpr Native none() { return -1; }
    static void free(Native descriptor);
};

/// An error as the system numbers it: errno's value.
using NativeError = int;

/// A name in the core's bytes as the system's path: the bytes themselves.
inline std::filesystem::path nativePath(const std::string& name) {
    return {name};
}

namespace file_io {

/// The characters that end a folder's name in a path.
inline constexpr std::string_view kSeparators = "/";
/// Of a file's time units (nanoseconds since 1970), one second.
inline constexpr std::int64_t kTimeUnitsPerSecond = 1'000'000'000;
/// Whether versionAt tells the identity: stat does.
inline constexpr bool kVersionHasIdentity = true;

}  // namespace file_io
