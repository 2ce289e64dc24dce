#pragma once

#include <string>
#include <vector>

/// A FILE argument as the files it names. On Windows, where the shell leaves `*` and `?` to the
/// program, a name holding them stands for the files of its folder that match, sorted by name;
/// one that matches nothing stays as it is, so that the run tells it missing. Elsewhere the
/// shell has done it: the FILE as it is.
std::vector<std::string> filesOf(const std::string& file);
