#include "DiskSync.h"
#include "UpdateException.h"
#include "WindowsHandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>

// Windows has no flush of a whole volume that an unprivileged program may ask for: each file an
// install wrote is flushed on its own (FlushFileBuffers), and a folder's entries through a handle
// of the folder, which NTFS honours.
namespace {

[[noreturn]] void failToSync(const QString &path)
{
    throw UpdateException(
        QCoreApplication::translate("UpdateInstall", "The update could not be written to disk in %1: %2")
            .arg(QDir::toNativeSeparators(path), lastErrorText()));
}

void flush(const QString &path)
{
    const FileDescriptor file = adoptHandle(openWithoutFollowing(path, GENERIC_READ | GENERIC_WRITE));
    if (!file.isValid() || !FlushFileBuffers(handleOf(file)))
        failToSync(path);
}

} // namespace

void syncFolderTree(const QString &path)
{
    // QDirIterator does not follow links unless told to; a link itself holds nothing to flush.
    QDirIterator entries(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (!entry.isSymLink() && !entry.isJunction())
            flush(entry.filePath());
    }
}

void syncFolderEntries(const QString &folder)
{
    flush(folder);
}
