#pragma once

#include <QString>

// An exclusive lock on a folder, held for as long as the object lives. Other processes (and
// other locks in this one) that try the same folder are refused at once. The lock belongs to the
// open folder, not to a file beside it, so nothing is left behind and a killed process never
// leaves it taken.
class FolderLock
{
public:
    // Throws UpdateError when the folder cannot be opened. isHeld() says whether the lock was won.
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool isHeld() const { return m_held; }

private:
    int m_descriptor = -1;
    bool m_held = false;
};
