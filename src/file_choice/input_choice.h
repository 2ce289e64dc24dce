#pragma once

#include <string>
#include <vector>

#include "file_choice/common_dialog.h"

// What "Browse..." beside the input box does.

/// The input selection a confirmed choice gives.
struct InputChoice {
    std::vector<std::string> names;  ///< bare file names, in the dialog's order
    std::string folder;              ///< with its separator at the end; folder + name opens a file
    std::string boxText;             ///< the names joined by single spaces
};

/// Turns the chosen full paths into the input selection; paths from more than one folder are a
/// failure, so that no name is ever read from another folder than its own.
InputChoice ParseSelection(const std::vector<std::string>& paths);

/// Shows the open dialog for one or several existing text files. A cancel raises failure 32755.
InputChoice chooseInputFiles(CommonDialog& dialog);
