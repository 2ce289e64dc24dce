#pragma once

#include <string>

/// Whether Windows takes `path` for a device in every folder: CON, CONIN$, CONOUT$, PRN, AUX,
/// NUL, COM1 to COM9 and LPT1 to LPT9 (with ¹, ² and ³ too), in any case, with any extension
/// and any folder before them. `path` is in the core's bytes (UTF-8).
bool isDeviceName(const std::string& path);
