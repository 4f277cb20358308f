#pragma once

#include "FileDescriptor.h"

#include <QString>

// One install into a folder at a time among this user's processes, held for as long as the object
// lives. The lock is a file of this user's, mode 0600, named for the folder's path, in a folder of
// this user's own (mode 0700, in the user's cache folder), else beside the folder, else in this
// user's runtime folder: no other user can open it, where a lock on the folder itself could be
// taken by anyone who may read the folder, and so hold every install back, and none can take its
// name first. The file stays (removing a lock file races with its next taker); the lock goes with
// the process, so a killed one never leaves it taken.
class InstallLock
{
public:
    // Tries the lock at once; isHeld() says whether it was won. Throws UpdateException when no lock
    // file can be had.
    explicit InstallLock(const QString &installFolder);
    InstallLock(const InstallLock &) = delete;
    InstallLock &operator=(const InstallLock &) = delete;

    bool isHeld() const { return m_held; }

private:
    FileDescriptor m_file; // closing it releases the lock
    bool m_held = false;
};
