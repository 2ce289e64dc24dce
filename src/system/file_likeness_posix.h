#pragma once

#include <sys/stat.h>

#include "system/file_io.h"

/// Gives `made` what `old` has and a reader or a backup sees: owner and group, the extended
/// attributes with the ACL, the inode flags, every mode bit, and no ACL or flag it did not have;
/// `like` is the old file's status. Whether all of it held: where not, the new file must not
/// take the old one's place.
bool makeLike(const FileHandle& made, const FileHandle& old, const struct stat& like);
/// Gives `made` again what the system takes from a file that is written or cut: its capability
/// always, the setuid and setgid bits where the writer lacks CAP_FSETID; as `old` has them. 0
/// once all of it holds, or the reason it does not.
int giveBackAfterWrites(const FileHandle& made, const FileHandle& old);
