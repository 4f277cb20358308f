#pragma once

#include <QString>

// Writes reach the disk in the order an install needs them to, so that a power cut at any moment
// leaves the application's folder either the old version or the new one, every file whole: the
// file system's delayed allocation may otherwise commit a rename before the data it names.

// Every file under `folder` is on disk, and on Linux each folder too and `folder` itself: the
// files first (each on its own, several at once), then the folders that name them. Only what the
// install wrote is written, never what else the file system holds waiting. Links are not
// followed. Throws UpdateException.
void syncFolderTree(const QString &folder);
// The entries of `folder` (names made, renamed or removed in it) are on disk. Throws UpdateException.
void syncFolderEntries(const QString &folder);
