#pragma once

#include <string>

#include "file_choice/common_dialog.h"

// What "Browse..." beside the output box does.

/// Shows the save dialog, which asks before replacing a file and refuses a read-only one, and
/// gives the chosen file's full path. A cancel raises failure 32755.
std::string chooseOutputFile(CommonDialog& dialog);
