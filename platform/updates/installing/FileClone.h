#pragma once

#include <QString>

// Puts the content of the regular file `source` at the new name `target` (which must not exist)
// without writing it again where the file system can share it: a reflink (FICLONE; XFS made with
// reflink=1, btrfs), whose shared blocks are copied on the first later write to either file, so
// neither ever changes with the other; else a copy within the kernel (copy_file_range); else Qt's
// copy. False where none could, with nothing left at `target`. What it made is not on disk yet
// (syncFolderTree does that before the new folder is put in place).
bool cloneOrCopyFile(const QString &source, const QString &target);
