#pragma once

#include <string>

#include <sys/types.h>

/// The names of the files a run makes beside its output, where the folder has no unnamed files
/// (FUSE, a network share) or for the instant before the rename: hidden, short, and carrying the
/// host and process that made them, so that the next run in the folder can remove what an ended
/// run left (SIGKILL, a crash) without touching another host's or a running process's.
namespace beside_files {

/// ".quillet-HOST-PID-RANDOM.part": HOST is this host's short name with a mark of the machine
/// and process space it runs in, PID is `maker`, RANDOM 60 random bits.
std::string newName(pid_t maker);
/// Removes from the folder open as `folder` the regular files of that name of this user and this
/// host whose process no longer runs. Nothing is said when the folder cannot be read.
void removeLeftovers(int folder);

}  // namespace beside_files
