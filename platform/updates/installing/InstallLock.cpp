#include "InstallLock.h"

#include "Sha256.h"
#include "UpdateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// This user's runtime folder ($XDG_RUNTIME_DIR, where only this user may enter); where there is
// none, beside the folder, in a file that must be this user's own.
QString lockFolder(const QString &installFolder)
{
#if defined(Q_OS_UNIX)
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat status;
    if (runtime.startsWith('/') && ::stat(runtime.constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700)
        return QFile::decodeName(runtime);
#endif
    return QFileInfo(installFolder).absolutePath();
}

} // namespace

QString InstallLock::lockFilePath(const QString &installFolder)
{
    const QString name = QStringLiteral(".solvane-update-%1.lock")
                             .arg(QString::fromLatin1(Sha256::hashHex(QFile::encodeName(installFolder)).left(32)));
    return QDir(lockFolder(installFolder)).filePath(name);
}

InstallLock::InstallLock(const QString &installFolder)
{
#if defined(Q_OS_UNIX)
    const QString path = lockFilePath(installFolder);
    m_descriptor
        = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat status;
    const bool ours = m_descriptor >= 0 && ::fstat(m_descriptor, &status) == 0 && S_ISREG(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
    if (!ours) {
        const int error = m_descriptor < 0 ? errno : EPERM;
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
        throw UpdateError(QStringLiteral("The update could not be locked against other installs (%1): %2")
                              .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
    }
    m_held = ::flock(m_descriptor, LOCK_EX | LOCK_NB) == 0;
#else
    // Installing in place is Linux-only for now (see exchangeFolders); a Windows port takes a
    // named mutex derived from the folder's path here.
    Q_UNUSED(installFolder);
    m_held = true;
#endif
}

InstallLock::~InstallLock()
{
#if defined(Q_OS_UNIX)
    if (m_descriptor >= 0)
        ::close(m_descriptor); // releases the lock
#endif
}
