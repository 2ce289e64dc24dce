#pragma once

// The one place the system's half of the shared types is chosen.
#ifdef _WIN32
#include "system/native_win32.h"
#else
#include "system/native_posix.h"
#endif
