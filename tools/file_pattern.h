#pragma once

#include <string>
#include <vector>

/// A FILE argument as the files it names. On Windows, where the shell leaves `*` and `?` to the
/// program, a name holding them stands for the files of its folder that match, sorted by name;
/// none when it matches nothing, a name no file has. Elsewhere the shell has done it: the FILE
/// as it is.
std::vector<std::string> filesOf(const std::string& file);
