#pragma once

#include "FileDescriptor.h"

#include <QString>

// Where a walk along a path ended: what it opened there, or why it stopped short.
struct WalkedPath
{
    FileDescriptor descriptor; // open where the walk reached the end of the path
    int error = 0; // the system's reason where it stopped short (ENOENT, ENOTDIR, EACCES, …)
    QString foreignLink; // the link of another user it stopped at, as reached along the path
    bool foreignLinkIsTheEnd = false; // that link is what the path names, not a folder on the way

    bool reached() const { return descriptor.isValid(); }
    // Why it stopped, worded to follow "PATH cannot be read: " or "… cannot be written: ".
    QString whyNot() const;
};

// A path is walked one name at a time, each opened relative to the folder before it (openat with
// O_NOFOLLOW) and checked through its own descriptor, so that what is checked is what is opened:
// a folder swapped for a link between a check and an open leads nowhere else, since no check and
// open by path are left to come apart. A link met on the way is followed only where it is this
// user's or the system's, resolved the same way (its target walked name by name); one another
// user made could lead anywhere, and stops the walk. The path is first made absolute and its ".."
// taken away by name, as the publisher reads it.

// Opens the folder at `path` (O_RDONLY | O_DIRECTORY), to make files in relative to it.
WalkedPath walkToFolder(const QString &path);

// Opens what is at `path` with `flags` (such as O_RDONLY; O_NOFOLLOW and O_CLOEXEC are added).
// A link at the path's own name is followed as one on the way is.
WalkedPath walkToFile(const QString &path, int flags);

// Opens the regular file at `path` to read, through walkToFile. What is not a regular file (a
// folder; a FIFO, socket or device, which could hold the reader for ever or feed it without end)
// is refused, judged by the opened descriptor: it is opened without waiting, and only then made
// to wait on reads. Throws UpdateException naming it where it cannot be read.
FileDescriptor openFileToRead(const QString &path);

// As openFileToRead, but nothing at `path` gives an invalid descriptor, not an error.
FileDescriptor openFileToReadIfPresent(const QString &path);
