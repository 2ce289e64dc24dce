#pragma once

#include <sys/stat.h>

#include "system/file_io.h"

/// Gives `made` what `old` has and a reader or a backup sees: owner and group, the extended
/// attributes with the ACL, every mode bit, and no ACL it did not have; `like` is the old file's
/// status. Whether all of it held: where not, the new file must not take the old one's place.
bool makeLike(const FileHandle& made, const FileHandle& old, const struct stat& like);
