#pragma once

#include <string>

#include <signal.h>

#include "system/file_io.h"

/// What a signal that ends the program removes first: the one named new file of a replacement
/// under way, and the empty output made for a run that keeps its output, so that SIGTERM (a
/// logout), SIGINT and SIGHUP during a run leave the old output as it was, or none, and nothing
/// beside it. POSIX only; the new files' names are short.
namespace signal_cleanup {

/// Makes SIGTERM, SIGINT and SIGHUP remove the name held, then end the process as they would
/// have. A signal the program was started with ignored stays ignored.
void install();
/// Holds `name`, in the folder open as `folder`, for a signal to remove, until release().
void hold(int folder, const std::string& name);
/// Lets go of the name held in `folder`, if it is still held.
void release(int folder);

/// Holds the output `name` in the folder open as `folder`, made empty for a run that is to leave
/// no output when it does not complete, for a signal to remove while it is still the empty file
/// of `identity`; until releaseMade().
void holdMade(int folder, const std::string& name, const FileIdentity& identity);
/// Lets go of the output held by holdMade().
void releaseMade();

/// Keeps SIGTERM, SIGINT and SIGHUP waiting while it lives, so that none comes between a name
/// made and hold() of it.
class Deferred {
public:
    Deferred();
    ~Deferred();
    Deferred(const Deferred&) = delete;
    Deferred& operator=(const Deferred&) = delete;

private:
    sigset_t before_{};
};

}  // namespace signal_cleanup
