#include "DiskSync.h"

#include "UpdateError.h"

#include <QDir>
#include <QFile>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_LINUX)
void syncOpenFolder(const QString &path, int (*sync)(int))
{
    const int folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int result = folder < 0 ? -1 : sync(folder);
    const int error = errno;
    if (folder >= 0)
        ::close(folder);
    if (result != 0)
        throw UpdateError(QStringLiteral("The update could not be written to disk in %1: %2")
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
