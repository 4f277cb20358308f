#include "InstallLock.h"
#include "Sha256.h"
#include "UpdateException.h"
#include "WindowsHandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <shlobj.h>

// On Windows the lock file lives in this user's own local application data folder
// (%LOCALAPPDATA%\SolvaneUpdates\locks), which the profile's permissions keep to this user (and
// the system and administrators): no other user can make, hold or replace the file, so none can
// hold installs back. A named mutex would need no file, but a name in the session's namespace can
// be taken first, with a mutex that denies this user, by any process in that session.
namespace {

QString localApplicationData()
{
    PWSTR folder = nullptr;
    QString path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder)))
        path = QDir::fromNativeSeparators(QString::fromWCharArray(folder));
    CoTaskMemFree(folder);
    return path;
}

// The folder as the system names it (links and short names resolved), case-folded as NTFS
// compares names, so that every spelling of one folder shares its lock.
QString folderIdentity(const QString &installFolder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(installFolder).absoluteFilePath());
    QString identity = absolute;
    const FileDescriptor folder = adoptHandle(openWithoutFollowing(absolute, FILE_READ_ATTRIBUTES));
    if (folder.isValid()) {
        wchar_t name[32768];
        const DWORD length = GetFinalPathNameByHandleW(handleOf(folder), name, DWORD(std::size(name)), 0);
        if (length > 0 && length < std::size(name))
            identity = QString::fromWCharArray(name, int(length));
    }
    return identity.toCaseFolded();
}

} // namespace

InstallLock::InstallLock(const QString &installFolder)
{
    const QString data = localApplicationData();
    const QString locks = data + QStringLiteral("/SolvaneUpdates/locks");
    const QString name = QStringLiteral("%1.lock").arg(
        QString::fromLatin1(Sha256::hashHex(folderIdentity(installFolder).toUtf8()).left(32)));
    if (!data.isEmpty() && QDir().mkpath(locks))
        m_file = adoptHandle(openWithoutFollowing(
            locks + QLatin1Char('/') + name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    if (m_file.isValid() && isReparsePoint(handleOf(m_file)))
        m_file.reset();
    if (!m_file.isValid())
        throw UpdateException(QCoreApplication::translate("UpdateInstall",
            "The update could not be locked against other installs: %1 holds no lock file of this user's own")
                                  .arg(QDir::toNativeSeparators(locks)));
    OVERLAPPED whole = {};
    m_held = LockFileEx(
        handleOf(m_file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole);
}
