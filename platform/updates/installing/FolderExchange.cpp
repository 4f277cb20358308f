/*
 * Puts a new version in place by exchanging two folders in one rename, which only Linux offers
 * here; elsewhere exchangeFolders throws and putNewVersionInPlace passes that on. The exchange
 * comes first and the flush of the parent folders after it, so a failed flush is only logged.
 */
#include "FolderExchange.h"

#include "DiskSync.h"
#include "UpdateException.h"
#include "UpdateLogging.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QCoreApplication>
#endif

void exchangeFolders(const QString &first, const QString &second)
{
#if defined(Q_OS_LINUX)
    if (renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD, QFile::encodeName(second).constData(),
            RENAME_EXCHANGE)
        != 0) {
        // Kept at once, since the calls that build the message may change errno.
        const int error = errno;
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "The new version could not be put in place: %1")
                .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
#else
    Q_UNUSED(first);
    Q_UNUSED(second);
    throw UpdateException(QCoreApplication::translate(
        "UpdateInstall", "Replacing the application's folder in place is not supported on this system"));
#endif
}

InstallPlace installPlaceOf(const QString &installFolder)
{
    const QFileInfo folder(installFolder);
    // For /opt/app the work folders go in /opt and start with .app.update-, normally on the same
    // file system, which a rename cannot leave.
    return { installFolder, folder.absolutePath(), QStringLiteral(".%1.update-").arg(folder.fileName()) };
}

QString whyPlaceIsRefused(const QString &)
{
    return {};
}

QString putNewVersionInPlace(const QString &unpacked, const QString &installFolder, bool syncsToDisk)
{
    // From here on `unpacked` names the old version; a throw leaves both paths as they were.
    exchangeFolders(unpacked, installFolder);
    if (syncsToDisk) {
        try {
            syncFolderEntries(QFileInfo(installFolder).absolutePath());
            syncFolderEntries(QFileInfo(unpacked).absolutePath());
        } catch (const UpdateException &error) {
            // Swapped already: nothing to undo, and the journal keeps the exchange before the
            // removals that follow it.
            qCWarning(lcUpdatesInstall, "%s", qPrintable(error.message()));
        }
    }
    return installFolder;
}

void removeUnusedVersions(const QString &)
{
}
