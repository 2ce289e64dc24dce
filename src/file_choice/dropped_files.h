#pragma once

#include <optional>
#include <string>
#include <vector>

#include "file_choice/input_choice.h"

// What files dropped on the window do: what the same files chosen in a dialog do.

/// The input selection for files dropped on the window, by full path in the drop's order, as the
/// open dialog gives it for the same files, the current directory moved to their folder as after
/// the dialog. Throws the dialog's failures: files from several folders, too long a choice.
InputChoice droppedChoice(const std::vector<std::string>& paths);

/// The first of paths that is not a file (a folder, a device, nothing at all), if any.
std::optional<std::string> firstNonFile(const std::vector<std::string>& paths);
