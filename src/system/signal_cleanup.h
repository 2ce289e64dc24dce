#pragma once

#include <string>

#include <signal.h>

/// What a signal that ends the program removes first: the one named new file of a replacement
/// under way, so that SIGTERM (a logout), SIGINT and SIGHUP during a run leave the old output as
/// it was and nothing beside it. POSIX only; the name is short, as the new files' names are.
namespace signal_cleanup {

/// Makes SIGTERM, SIGINT and SIGHUP remove the name held, then end the process as they would
/// have. A signal the program was started with ignored stays ignored.
void install();
/// Holds `name`, in the folder open as `folder`, for a signal to remove, until release().
void hold(int folder, const std::string& name);
/// Lets go of the name held in `folder`, if it is still held.
void release(int folder);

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
