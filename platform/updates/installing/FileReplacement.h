#pragma once

#include "FileDescriptor.h"

#include <QByteArrayView>
#include <QString>

// Writes a file whole or not at all, and never through anything planted at its name. The content
// goes to a new file in the target's folder, made relative to that folder's descriptor with
// O_CREAT | O_EXCL | O_NOFOLLOW, so no link or file someone else put there is opened; commit()
// then renames it over the target in one step (a rename replaces a link at the name, it never
// writes through it), so readers see the old content or the new, never half. Uncommitted, the
// new file goes with the object. The folder is reached by walkToFolder (PathWalk.h), one name at a
// time and only through links of this user's or the system's (a link another user planted on the
// way could lead the write anywhere), and held open until the end: everything it does is relative
// to that descriptor, so the folder swapped for a link meanwhile changes nothing.
class FileReplacement
{
public:
    enum class Existing { Replace, Refuse };

    // Throws UpdateException naming `target` when its folder cannot be opened or the new file made.
    // The new file takes the permissions of the file it replaces where that is this user's, else
    // `mode` (the umask applies). With Existing::Refuse the file is made at the target's name
    // itself, and only where nothing is there, a link included.
    explicit FileReplacement(const QString &target, int mode = 0644, Existing existing = Existing::Replace);
    // The same in a folder the caller holds open already (the one it read the old content from,
    // say): `target`'s name is made in `folder`, and `target` is what errors name.
    FileReplacement(
        const FileDescriptor &folder, const QString &target, int mode = 0644, Existing existing = Existing::Replace);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // The new file's descriptor, for a writer that takes one (libarchive, say).
    int handle() const { return m_file.get(); }
    QString target() const { return m_target; }
    void write(QByteArrayView bytes);
    // Flushes the new file to disk and puts it at the target's name. Throws UpdateException.
    void commit();

private:
    void create(int mode);
    [[noreturn]] void fail(const QString &why) const;

    QString m_target;
    QByteArray m_name; // the target's name inside its folder
    QByteArray m_newName;
    Existing m_existing;
    FileDescriptor m_folder;
    FileDescriptor m_file;
    bool m_committed = false;
};
