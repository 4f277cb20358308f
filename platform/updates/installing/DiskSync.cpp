#include "DiskSync.h"

#include "FileDescriptor.h"
#include "UpdateException.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtConcurrent>
#include <QThreadPool>
#include <unistd.h>

namespace {

QString whyNotSynced(const QString &path, int error)
{
    return QCoreApplication::translate("UpdateInstall", "The update could not be written to disk in %1: %2")
        .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error)));
}

// fsync, not fdatasync: a file's mode (the program's executable bit) must reach the disk too.
// Empty where it worked, else why not.
QString syncOpened(const QString &path, int flags)
{
    const FileDescriptor opened(::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC));
    if (opened.isValid() && ::fsync(opened.get()) == 0)
        return {};
    return whyNotSynced(path, errno);
}

// Most of an fsync is waiting for the device, so more of them wait at once than there are cores
// to spare; the file system also commits fsyncs that wait together in one journal write.
QThreadPool &syncingPool()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(std::max(16, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}

void syncAll(const QStringList &paths, int flags)
{
    const QStringList failures = QtConcurrent::blockingMapped(
        &syncingPool(), paths, [flags](const QString &path) { return syncOpened(path, flags); });
    for (const QString &failure : failures) {
        if (!failure.isEmpty())
            throw UpdateException(failure);
    }
}

} // namespace

void syncFolderTree(const QString &folder)
{
    QStringList files;
    QStringList folders;
    // QDirIterator does not follow links unless told to; a link is made durable by its folder.
    QDirIterator entries(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (entry.isSymLink())
            continue;
        (entry.isDir() ? folders : files).append(entry.filePath());
    }
    folders.append(folder);
    syncAll(files, O_RDONLY);
    syncAll(folders, O_RDONLY | O_DIRECTORY);
}

void syncFolderEntries(const QString &folder)
{
    if (const QString failure = syncOpened(folder, O_RDONLY | O_DIRECTORY); !failure.isEmpty())
        throw UpdateException(failure);
}
