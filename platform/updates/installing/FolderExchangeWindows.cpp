#include "DiskSync.h"
#include "FileReplacement.h"
#include "FolderExchange.h"
#include "InstallManifest.h"
#include "KeptRelease.h"
#include "UpdateException.h"
#include "UpdateLogging.h"
#include "WindowsHandles.h"
#include "WorkFolder.h"

#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

// On Windows a running program's folder cannot be renamed, nor its program written: each version
// has a folder of its own beside the launcher (platform/updates/launcher), which starts the one
// that the record solvane-current names (solvane-previous names the one before, should that not be
// whole). A new version is unpacked and checked in a work folder inside the installation, flushed
// file by file, moved out to a version folder of its own (a folder no program runs from), and
// only then is the record replaced, in one write-through move of a flushed file: a cut before
// that leaves the record naming the old version, after it the new one, both whole. The running
// version is never renamed or written; it goes at a later start, once no process runs it.
namespace {

const QString kCurrentRecord = QStringLiteral("solvane-current");
const QString kPreviousRecord = QStringLiteral("solvane-previous");

QString installationOf(const QString &installFolder)
{
    return QFileInfo(installFolder).absolutePath();
}

// What the record holds: one line, a folder name; empty where it holds none.
QString readRecord(const QString &installation, const QString &record)
{
    const FileDescriptor file = adoptHandle(openWithoutFollowing(QDir(installation).filePath(record), GENERIC_READ));
    if (!file.isValid() || isReparsePoint(handleOf(file)))
        return {};
    char bytes[512];
    DWORD read = 0;
    if (!ReadFile(handleOf(file), bytes, sizeof bytes, &read, nullptr) || read == 0 || read == sizeof bytes)
        return {};
    return QString::fromUtf8(bytes, int(read)).trimmed();
}

// The launcher's own rule for a version folder's name (Launcher.cpp): a plain child name, not
// hidden, nothing Windows would change.
bool isPlainChildName(const QString &name)
{
    static const QString refused = QStringLiteral("<>:\"/\\|?*");
    if (name.isEmpty() || name.size() > 200 || name.startsWith(u'.') || name.endsWith(u'.') || name.endsWith(u' '))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || refused.contains(c))
            return false;
    }
    return true;
}

bool isRealFolder(const QString &path)
{
    const FileDescriptor folder = adoptHandle(openWithoutFollowing(path, FILE_READ_ATTRIBUTES));
    BY_HANDLE_FILE_INFORMATION information;
    return folder.isValid() && GetFileInformationByHandle(handleOf(folder), &information)
        && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        && !(information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void writeRecord(const QString &installation, const QString &record, const QString &folderName)
{
    FileReplacement file(QDir(installation).filePath(record));
    file.write(folderName.toUtf8() + "\r\n");
    file.commit();
}

// A name for the new version's folder: its version, or with a number after it where a folder of
// that name is there already (a version published again, or a folder a cut left).
QString freeFolderName(const QString &installation, const QString &version)
{
    const QString base = isPlainChildName(version) ? version : QStringLiteral("version");
    for (int number = 1; number < 1000; ++number) {
        const QString name = number == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(number);
        if (GetFileAttributesW(widePath(QDir::toNativeSeparators(QDir(installation).filePath(name))))
            == INVALID_FILE_ATTRIBUTES)
            return name;
    }
    throw UpdateException(QCoreApplication::translate("UpdateInstall",
        "The new version could not be put in place: %1 holds too many folders of version %2; remove the ones "
        "no longer used")
                              .arg(QDir::toNativeSeparators(installation), version));
}

// Removes what is in `folder` and the folder, taking a link or junction away itself, never
// following it. False where something stayed.
bool removeTree(const QString &folder, int depth = 0)
{
    constexpr int kDeepestRemoval = 256;
    WIN32_FIND_DATAW entry;
    const HANDLE listing = FindFirstFileW(widePath(QDir::toNativeSeparators(folder + QStringLiteral("/*"))), &entry);
    bool removedAll = listing != INVALID_HANDLE_VALUE;
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            const QString name = QString::fromWCharArray(entry.cFileName);
            if (name == u"." || name == u"..")
                continue;
            const QString path = QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
            const DWORD attributes = entry.dwFileAttributes;
            if (attributes & FILE_ATTRIBUTE_READONLY)
                SetFileAttributesW(widePath(path), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
            const bool isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
            if (isFolder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && depth < kDeepestRemoval)
                removedAll = removeTree(QDir::fromNativeSeparators(path), depth + 1) && removedAll;
            else
                removedAll = (isFolder ? RemoveDirectoryW(widePath(path)) : DeleteFileW(widePath(path))) && removedAll;
        } while (FindNextFileW(listing, &entry));
        FindClose(listing);
    }
    return RemoveDirectoryW(widePath(QDir::toNativeSeparators(folder))) && removedAll;
}

// The work folders a cut install left kept for a later run whose verified version is no longer
// inside them: the install had moved it out to a version folder of its own, and was cut before the
// record named it. By the kept version.
QHash<QString, QString> keptWorkFoldersMovedOut(const QString &installFolder)
{
    QHash<QString, QString> moved;
    const InstallPlace place = installPlaceOf(installFolder);
    const QFileInfoList children = QDir(place.workParent)
                                       .entryInfoList({ place.workPrefix + QLatin1Char('*') },
                                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &child : children) {
        const QDir work(child.filePath());
        const QString kept = work.filePath(QString::fromLatin1(WorkFolder::kKeptName));
        if (!isRealFolder(child.filePath())
            || !QFileInfo::exists(work.filePath(QString::fromLatin1(WorkFolder::kMarkerName)))
            || QFileInfo::exists(work.filePath(QStringLiteral("unpacked"))))
            continue;
        QFile record(kept);
        const QFileInfo recordInfo(kept);
        if (recordInfo.isSymLink() || recordInfo.isJunction() || !record.open(QIODevice::ReadOnly))
            continue;
        if (const std::optional<KeptRelease> release = KeptRelease::fromJson(record.read(64 * 1024 * 1024)))
            moved.insert(release->version, child.filePath());
    }
    return moved;
}

} // namespace

void exchangeFolders(const QString &, const QString &)
{
    // Windows renames no folder that holds an open file, so the running version's folder is
    // never exchanged: putNewVersionInPlace switches the record instead.
    throw UpdateException(QCoreApplication::translate(
        "UpdateInstall", "Replacing the application's folder in place is not supported on this system"));
}

InstallPlace installPlaceOf(const QString &installFolder)
{
    const QString installation = installationOf(installFolder);
    return { installation, installation, QStringLiteral(".update-") };
}

QString whyPlaceIsRefused(const QString &installFolder)
{
    const QString installation = installationOf(installFolder);
    const QString name = QFileInfo(installFolder).fileName();
    if (!isRealFolder(installFolder) || !isRealFolder(installation)
        || readRecord(installation, kCurrentRecord).compare(name, Qt::CaseInsensitive) != 0)
        return QCoreApplication::translate("UpdateInstall",
            "%1 was not started as its installer set it up (through its launcher, from the version its "
            "record names), so it cannot update itself there; install the new version from its download page")
            .arg(QDir::toNativeSeparators(installFolder));
    return {};
}

QString putNewVersionInPlace(const QString &unpacked, const QString &installFolder, bool syncsToDisk)
{
    const QString installation = installationOf(installFolder);
    const QString running = QFileInfo(installFolder).fileName();
    const QString name = freeFolderName(installation, InstallManifest::readFrom(unpacked).version);
    const QString versionFolder = QDir(installation).filePath(name);
    // The work folder is inside the installation, so this moves a folder no program runs from
    // within one volume.
    if (!MoveFileExW(widePath(QDir::toNativeSeparators(unpacked)), widePath(QDir::toNativeSeparators(versionFolder)),
            MOVEFILE_WRITE_THROUGH))
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "The new version could not be put in place: %1")
                .arg(lastErrorText()));
    try {
        writeRecord(installation, kPreviousRecord, running);
        writeRecord(installation, kCurrentRecord, name);
    } catch (const UpdateException &) {
        // No record names the new folder: it goes at the next clean-up, and the old version runs.
        removeTree(versionFolder);
        throw;
    }
    if (syncsToDisk) {
        try {
            syncFolderEntries(installation);
        } catch (const UpdateException &error) {
            // The record was replaced write-through already; this only hastens the folder's entry.
            qCWarning(lcUpdatesInstall, "%s", qPrintable(error.message()));
        }
    }
    return versionFolder;
}

void removeUnusedVersions(const QString &installFolder)
{
    const QString installation = installationOf(installFolder);
    const QString running = QFileInfo(installFolder).fileName();
    const QString current = readRecord(installation, kCurrentRecord);
    QStringList named { running, current };
    // The version before is the launcher's fallback until the current one has started whole; once
    // it runs, the one before goes too, as soon as no process runs it.
    if (current.compare(running, Qt::CaseInsensitive) != 0)
        named.append(readRecord(installation, kPreviousRecord));
    named.removeAll(QString());
    QString applicationName;
    try {
        applicationName = InstallManifest::readFrom(installFolder).name;
    } catch (const UpdateException &) {
        return;
    }
    QHash<QString, QString> movedOut = keptWorkFoldersMovedOut(installFolder);
    const QFileInfoList children
        = QDir(installation).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &child : children) {
        const QString name = child.fileName();
        if (!isPlainChildName(name) || named.contains(name, Qt::CaseInsensitive) || !isRealFolder(child.filePath()))
            continue;
        InstallManifest manifest;
        try {
            manifest = InstallManifest::readFrom(child.filePath());
        } catch (const UpdateException &) {
            continue; // not a version of this application: not ours to remove
        }
        if (manifest.name != applicationName)
            continue;
        // A kept version whose install was cut between its move and the record goes back into its
        // work folder, where the start checks it again against what was verified and installs it.
        if (const QString work = movedOut.take(manifest.version); !work.isEmpty()) {
            const QString unpacked = QDir::toNativeSeparators(QDir(work).filePath(QStringLiteral("unpacked")));
            if (MoveFileExW(
                    widePath(QDir::toNativeSeparators(child.filePath())), widePath(unpacked), MOVEFILE_WRITE_THROUGH)) {
                qCInfo(lcUpdatesInstall, "Version folder %s, kept for this start, goes back to its work folder",
                    qPrintable(name));
                continue;
            }
            qCWarning(lcUpdatesInstall, "Version folder %s could not go back to its work folder: %s", qPrintable(name),
                qPrintable(lastErrorText()));
        }
        // A program some process runs cannot be opened to be deleted: that version is in use and
        // stays. Held so, it cannot start meanwhile either; it goes with the handle.
        const QString program = QDir::toNativeSeparators(QDir(child.filePath()).filePath(manifest.executable));
        const HANDLE held = CreateFileW(widePath(program), DELETE | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (held == INVALID_HANDLE_VALUE) {
            qCInfo(lcUpdatesInstall, "Version folder %s is in use and stays for now: %s", qPrintable(name),
                qPrintable(lastErrorText()));
            continue;
        }
        FILE_DISPOSITION_INFO disposition { TRUE };
        SetFileInformationByHandle(held, FileDispositionInfo, &disposition, sizeof disposition);
        CloseHandle(held);
        if (removeTree(child.filePath()))
            qCInfo(lcUpdatesInstall, "Removed version folder %s, which no process uses", qPrintable(name));
        else
            qCWarning(lcUpdatesInstall, "Version folder %s could not be removed whole; the next start tries again",
                qPrintable(name));
    }
}
