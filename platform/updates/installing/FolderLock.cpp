#include "FolderLock.h"

#include "UpdateError.h"

#include <QDir>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

FolderLock::FolderLock(const QString &folder)
{
#if defined(Q_OS_UNIX)
    m_descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_descriptor < 0) {
        const int error = errno;
        throw UpdateError(QStringLiteral("%1 could not be opened: %2")
                              .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error))));
    }
    m_held = ::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0;
#else
    // Installing in place is Linux-only for now (see exchangeFolders); a Windows port locks
    // with LockFileEx here.
    Q_UNUSED(folder);
    m_held = true;
#endif
}

FolderLock::~FolderLock()
{
#if defined(Q_OS_UNIX)
    if (m_descriptor >= 0)
        ::close(m_descriptor); // releases the lock
#endif
}
