#pragma once

#include <optional>
#include <string>
#include <vector>

// The FILEs of a run as a script gives them: arguments, and lists read from files or standard
// input, one name a line or NUL-separated, in the order given.
namespace file_list {

/// The most names a run takes; a list that names more is refused before the run.
inline constexpr std::size_t kMostNames = 32767;
/// The longest name a list may hold, as the system's paths go.
inline constexpr std::size_t kLongestName = 4096;

/// Appends the names the list at `path` ("-": standard input) holds, each ended by a line end
/// or, when `nulSeparated`, by a NUL; empty ones are left out. Never waits for a writer that is
/// not there: a folder or a device (but a terminal as standard input) is refused at once, a FIFO
/// without a writer reads as empty, and one that never ends is refused once it has named more
/// than kMostNames files all told. Gives why the list was refused, if it was.
std::optional<std::string> append(const std::string& path, bool nulSeparated,
                                  std::vector<std::string>& names);

}  // namespace file_list
