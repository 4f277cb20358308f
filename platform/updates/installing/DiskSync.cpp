/*
 * Opens a folder just long enough to hand its descriptor to one sync call, and turns a failed open
 * or sync into an UpdateError that names the folder. The two public functions differ only in the
 * call they pass on; outside Linux both do nothing and never throw.
 */
#include "DiskSync.h"

#include "UpdateError.h"

#if defined(Q_OS_LINUX)
#include "FileDescriptor.h"
#endif

#include <QDir>
#include <QFile>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QCoreApplication>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_LINUX)
void syncOpenFolder(const QString &path, int (*sync)(int))
{
    const FileDescriptor folder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isValid() && sync(folder.get()) == 0)
        return;
    // Saved first, since translating and building the message may change errno.
    const int error = errno;
    throw UpdateError(QCoreApplication::translate("UpdateInstall", "The update could not be written to disk in %1: %2")
                          .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
}
#endif

} // namespace

void syncFileSystemOf(const QString &path)
{
#if defined(Q_OS_LINUX)
    syncOpenFolder(path, ::syncfs);
#else
    // A port makes every file and folder written durable here (FlushFileBuffers, F_FULLFSYNC).
    Q_UNUSED(path);
#endif
}

void syncFolderEntries(const QString &folder)
{
#if defined(Q_OS_LINUX)
    syncOpenFolder(folder, ::fsync);
#else
    Q_UNUSED(folder);
#endif
}
