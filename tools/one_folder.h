#pragma once

#include <optional>
#include <string>
#include <vector>

/// Whether the files are all in one folder, the folders compared by what they are rather than
/// by how they are spelled (./stats/, stats, a link to it). Gives why not, naming a file that is
/// elsewhere. A folder that cannot be looked at is one only with folders spelled as it is.
std::optional<std::string> notOneFolder(const std::vector<std::string>& files);
