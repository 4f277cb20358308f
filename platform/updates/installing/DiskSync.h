#pragma once

#include <QString>

// Writes reach the disk in the order an install needs them to, so that a power cut at any moment
// leaves the application's folder either the old version or the new one, every file whole: the
// file system's delayed allocation may otherwise commit a rename before the data it names.

// Everything written to the file system that holds `path` is on disk (syncfs: one call for a
// whole unpacked folder, where an fsync of each file would cost one each). Throws UpdateError.
void syncFileSystemOf(const QString &path);
// The entries of `folder` (names made, renamed or removed in it) are on disk. Throws UpdateError.
void syncFolderEntries(const QString &folder);
