#pragma once

#include <QByteArray>
#include <QString>

// What became of taking an installed file over into a new folder.
enum class FileTakeOver {
    Placed, // `target` holds the installed file's content, which is the one expected
    Differs, // the installed file is not the one expected; nothing was made
    Failed, // it could not be read or `target` not made; nothing is left there
};

// Takes the installed file `source` over to the new name `target` (which must not exist) if it
// holds the content whose SHA-256 is `sha256Hex`: hashed first, where its pages are most likely in
// memory already (a new file's never are), then put in place from the same open file, so that the
// file checked is the file taken, whatever is renamed meanwhile. Its data is not written again
// where the file system can share it: a reflink (FICLONE; XFS made with reflink=1, btrfs), whose
// shared blocks are copied on the first later write to either file, so neither ever changes with
// the other; else a copy within the kernel (copy_file_range); else one through this process.
// What it made is not on disk yet (syncFolderTree does that before the folder is put in place).
FileTakeOver takeOverFile(const QString &source, const QString &target, const QByteArray &sha256Hex);
