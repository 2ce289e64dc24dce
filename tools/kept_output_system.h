#pragma once

#include <functional>
#include <string>

#include "system/file_io.h"

// What the kept output asks of each system, in kept_output_posix.cpp and kept_output_win32.cpp.

/// Whether nothing at all is at the path, not even a link to nothing.
bool nothingAt(const std::string& path);
/// Whether the path leads to the file of `identity`.
bool isFileAt(const std::string& path, const FileIdentity& identity);
/// Takes the name away when it is still the empty file of `identity`, never what another put
/// there since; whether it did.
bool removedEmptyFile(const std::string& path, const FileIdentity& identity);
/// Runs `work` with the signals that end the program kept waiting (POSIX), so that none comes
/// between the output made and its hold.
void withEndingSignalsDeferred(const std::function<void()>& work);
/// Has a signal that ends the program take away the output made at `path` for the run while it
/// is still the empty file of `identity` (POSIX: SIGTERM, SIGINT, SIGHUP), until
/// releaseMadeOutput(). Called while the file made is still open; it is held open meanwhile, so
/// that no file made at its name later can have its identity.
void holdMadeOutput(const std::string& path, const FileIdentity& identity);
/// Lets go of the output held: the run has ended.
void releaseMadeOutput();
