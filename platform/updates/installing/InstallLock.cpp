#include "InstallLock.h"

#include "Sha256.h"
#include "UpdateError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <QCoreApplication>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString lockFileName(const QString &installFolder)
{
    return QStringLiteral(".solvane-update-%1.lock")
        .arg(QString::fromLatin1(Sha256::hashHex(QFile::encodeName(installFolder)).left(32)));
}

#if defined(Q_OS_UNIX)

// The lock file for `installFolder` in `folder`; none where it cannot be made there, or where the
// name is taken by a file that is not this user's own (another user who may write there cannot
// hold installs back by making it first).
FileDescriptor openLockFile(const QString &folder, const QString &installFolder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(lockFileName(installFolder)));
    FileDescriptor file(::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat status;
    if (file.isValid() && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return file;
    return {};
}

// This user's runtime folder, where only this user may enter: /run/user/UID, else $XDG_RUNTIME_DIR.
QString runtimeFolder()
{
    for (const QByteArray &candidate :
        { QByteArray("/run/user/") + QByteArray::number(::geteuid()), qgetenv("XDG_RUNTIME_DIR") }) {
        struct stat status;
        if (candidate.startsWith('/') && ::stat(candidate.constData(), &status) == 0 && S_ISDIR(status.st_mode)
            && status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700)
            return QFile::decodeName(candidate);
    }
    return {};
}
#endif

} // namespace

InstallLock::InstallLock(const QString &installFolder)
{
#if defined(Q_OS_UNIX)
    // Beside the folder, where every copy that may install into it can make it (whoever runs it,
    // with or without a desktop session); in the runtime folder where that name is taken.
    const QString beside = QFileInfo(installFolder).absolutePath();
    m_file = openLockFile(beside, installFolder);
    if (!m_file.isValid()) {
        if (const QString runtime = runtimeFolder(); !runtime.isEmpty())
            m_file = openLockFile(runtime, installFolder);
    }
    if (!m_file.isValid())
        throw UpdateError(QCoreApplication::translate("UpdateInstall",
            "The update could not be locked against other installs: neither %1 nor this "
            "user's runtime folder holds a lock file of this user's own")
                              .arg(QDir::toNativeSeparators(beside)));
    m_held = ::flock(m_file.get(), LOCK_EX | LOCK_NB) == 0;
#else
    // Installing in place is Linux-only for now (see exchangeFolders); a Windows port takes a
    // named mutex derived from the folder's path here.
    Q_UNUSED(installFolder);
    m_held = true;
#endif
}
