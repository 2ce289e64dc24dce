#pragma once

#include "system/file_io.h"

/// The inode flags of Linux (chattr's letters) that a replacement keeps or a run cannot get past.
namespace inode_flags {

/// Whether the file is append-only or immutable: no run may empty or replace it.
bool forbidsChange(const FileHandle& file);
/// Whether names in the folder may be replaced and removed: not so in an append-only or
/// immutable one, whose old output would stay and the new file stay beside it.
bool folderLetsGo(const FileHandle& folder);
/// Gives `made` the flags of `old` that a user sets on a file, and none of those it has from
/// its folder that `old` has not. Whether they hold; true where the file system keeps none.
bool giveFlags(const FileHandle& made, const FileHandle& old);

}  // namespace inode_flags
