#include "InstallLock.h"

#include "Sha256.h"
#include "UpdateException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <QCoreApplication>
#include <QStandardPaths>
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

// This user's own folder for lock files, in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
QString ownLockFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/solvane-update-locks");
}

// A folder (not a link to one) that no other user may change: this user's, with no rights for
// group or others.
bool isPrivateFolder(const FileDescriptor &folder)
{
    struct stat status;
    return folder.isValid() && ::fstat(folder.get(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

FileDescriptor openFolder(const QByteArray &path)
{
    return FileDescriptor(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The lock file for `installFolder` in `folder`; none where it cannot be made there, or where the
// name is taken by a file that is not this user's own (another user who may write there cannot
// hold installs back by making it first).
FileDescriptor openLockFile(const FileDescriptor &folder, const QString &installFolder)
{
    if (!folder.isValid())
        return {};
    const QByteArray name = QFile::encodeName(lockFileName(installFolder));
    FileDescriptor file(
        ::openat(folder.get(), name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    struct stat status;
    if (file.isValid() && ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return file;
    return {};
}

// The folder of ownLockFolderPath(), made 0700 where missing (its parent too); none where it is
// a link, another user's, or open to others.
FileDescriptor ownLockFolder()
{
    const QFileInfo path(ownLockFolderPath());
    if (!path.isAbsolute())
        return {};
    const QByteArray cachePath = QFile::encodeName(path.path());
    const QByteArray name = QFile::encodeName(path.fileName());
    ::mkdir(cachePath.constData(), 0700);
    const FileDescriptor cacheFolder = openFolder(cachePath);
    if (!cacheFolder.isValid())
        return {};
    ::mkdirat(cacheFolder.get(), name.constData(), 0700);
    FileDescriptor folder(::openat(cacheFolder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return isPrivateFolder(folder) ? std::move(folder) : FileDescriptor();
}

// This user's runtime folder, where only this user may enter: /run/user/UID, else $XDG_RUNTIME_DIR.
FileDescriptor runtimeFolder()
{
    for (const QByteArray &candidate :
        { QByteArray("/run/user/") + QByteArray::number(::geteuid()), qgetenv("XDG_RUNTIME_DIR") }) {
        if (!candidate.startsWith('/'))
            continue;
        if (FileDescriptor folder = openFolder(candidate); isPrivateFolder(folder))
            return folder;
    }
    return {};
}
#endif

} // namespace

InstallLock::InstallLock(const QString &installFolder)
{
#if defined(Q_OS_UNIX)
    // First in this user's own folder, where no other user can make a file and which every copy of
    // this user's finds, with or without a desktop session; beside the folder where that one cannot
    // be had (a user without a home); last in the runtime folder.
    const QString beside = QFileInfo(installFolder).absolutePath();
    m_file = openLockFile(ownLockFolder(), installFolder);
    if (!m_file.isValid())
        m_file = openLockFile(openFolder(QFile::encodeName(beside)), installFolder);
    if (!m_file.isValid())
        m_file = openLockFile(runtimeFolder(), installFolder);
    if (!m_file.isValid())
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall",
                "The update could not be locked against other installs: neither %1 nor %2 nor this "
                "user's runtime folder holds a lock file of this user's own")
                .arg(QDir::toNativeSeparators(ownLockFolderPath()), QDir::toNativeSeparators(beside)));
    m_held = ::flock(m_file.get(), LOCK_EX | LOCK_NB) == 0;
#else
    // Installing in place is Linux-only for now (see exchangeFolders); a Windows port takes a
    // named mutex derived from the folder's path here.
    Q_UNUSED(installFolder);
    m_held = true;
#endif
}
