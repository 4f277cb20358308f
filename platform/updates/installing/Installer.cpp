#include "Installer.h"

#include "ArchiveExtraction.h"
#include "DeltaArchive.h"
#include "DiskSync.h"
#include "FeedClient.h"
#include "FolderExchange.h"
#include "InstallLock.h"
#include "InstallManifest.h"
#include "KeptRelease.h"
#include "OffTheUiThread.h"
#include "SignatureCheck.h"
#include "StreamingSignatureCheck.h"
#include "UpdateException.h"
#include "UpdateLogging.h"
#include "UpdateUrlPolicy.h"
#include "VersionComparison.h"
#include "WorkFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#if defined(Q_OS_WIN)
#include <shlobj.h>
#endif

namespace {

// Folders that hold other software too; the application's own folder is never one of them.
bool isSharedFolder(const QString &canonical)
{
#if defined(Q_OS_WIN)
    // Drive roots, Program Files and its kin, the Windows folder, the profile and its data
    // folders, and the per-user programs folder itself.
    if (QDir(canonical).isRoot())
        return true;
    static const KNOWNFOLDERID shared[] = { FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86,
        FOLDERID_ProgramFilesCommon, FOLDERID_ProgramFilesCommonX86, FOLDERID_Windows, FOLDERID_System,
        FOLDERID_Profile, FOLDERID_LocalAppData, FOLDERID_RoamingAppData, FOLDERID_UserProgramFiles,
        FOLDERID_ProgramData, FOLDERID_UserProfiles, FOLDERID_Desktop, FOLDERID_Documents, FOLDERID_Downloads };
    for (const KNOWNFOLDERID &id : shared) {
        PWSTR path = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) {
            const QString known = QFileInfo(QString::fromWCharArray(path)).canonicalFilePath();
            CoTaskMemFree(path);
            if (!known.isEmpty() && known.compare(canonical, Qt::CaseInsensitive) == 0)
                return true;
        } else {
            CoTaskMemFree(path);
        }
    }
    return false;
#else
    static const QStringList shared { QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/usr/local"),
        QStringLiteral("/opt"), QStringLiteral("/home"), QStringLiteral("/bin"), QStringLiteral("/sbin"),
        QStringLiteral("/lib"), QStringLiteral("/etc"), QStringLiteral("/var"), QStringLiteral("/tmp"),
        QStringLiteral("/root") };
    if (shared.contains(canonical))
        return true;
    for (const QString &home : QStandardPaths::standardLocations(QStandardPaths::HomeLocation)) {
        if (QFileInfo(home).canonicalFilePath() == canonical)
            return true;
    }
    return false;
#endif
}

// The folder's path without links, where it exists; as given, where it does not.
QString resolvedFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
}

} // namespace

Installer::Installer(QNetworkAccessManager &network, QString installFolder, QByteArray publicKeyBase64, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_installFolder(resolvedFolder(installFolder))
    , m_releaseKeys(publicKeyBase64.isEmpty() ? QList<QByteArray>() : QList<QByteArray> { publicKeyBase64 })
{
}

QString Installer::whyInstallIsRefused() const
{
    const QString folder = QDir::toNativeSeparators(m_installFolder);
    const QString installation = installPlaceOf(m_installFolder).installation;
    if (isSharedFolder(m_installFolder) || isSharedFolder(installation))
        return QCoreApplication::translate(
            "UpdateInstall", "%1 is shared with other software, so this application does not replace it")
            .arg(folder);
    try {
        InstallManifest::readFrom(m_installFolder);
    } catch (const UpdateException &) {
        return QCoreApplication::translate("UpdateInstall",
            "%1 was not installed from this application's own package (it may be a system "
            "package), so it cannot update itself there")
            .arg(folder);
    }
    if (const QString why = whyPlaceIsRefused(m_installFolder); !why.isEmpty())
        return why;
    const QFileInfo root(m_installFolder);
    const QFileInfo parent(root.absolutePath());
    if (!root.isWritable() || !parent.isWritable())
        return QCoreApplication::translate(
            "UpdateInstall", "You cannot change %1, so the update cannot be installed there")
            .arg(folder);
    if (m_releaseKeys.isEmpty())
        return QCoreApplication::translate("UpdateInstall",
            "The update could not be verified: this build has no update key, so it installs no "
            "updates");
    if (const QString why = whyPublicKeyIsUnusable(m_releaseKeys.constFirst()); !why.isEmpty())
        return QCoreApplication::translate(
            "UpdateInstall", "The update could not be verified: this build's update key is not usable (%1)")
            .arg(why);
    return {};
}

QString Installer::workFolderPrefix() const
{
    return installPlaceOf(m_installFolder).workPrefix;
}

QString Installer::installParent() const
{
    return installPlaceOf(m_installFolder).workParent;
}

void Installer::removeLeftovers() const
{
    // An install that is running now (in this process or another) holds the folder's lock; its
    // work folder is not a left-over.
    try {
        const InstallLock lock(installPlaceOf(m_installFolder).installation);
        if (lock.isHeld()) {
            WorkFolder::removeAbandoned(installParent(), workFolderPrefix());
            removeUnusedVersions(m_installFolder);
        }
    } catch (const UpdateException &) {
        // No application folder, so nothing of an install of it to clear.
    }
}

const AppcastDelta *Installer::deltaFrom(const AppcastItem &item, const QString &runningVersion) const
{
    for (const AppcastDelta &delta : item.deltas) {
        if (delta.fromVersion == runningVersion && delta.length > 0 && delta.length <= kLargestDownload
            && whyUpdateUrlIsRefused(delta.url).isEmpty())
            return &delta;
    }
    return nullptr;
}

QCoro::Task<QByteArray> Installer::downloadAndUnpack(QUrl url, qint64 length, QByteArray signature, QString downloaded,
    QString unpacked, std::function<void()> unpack, CancelToken cancel)
{
    emit stepReached(Step::Downloading);
    // The signature is checked as the bytes are stored, so that nothing reads the file again
    // after its last byte; one that cannot be checked at all is refused before the download.
    StreamingSignatureCheck check(m_releaseKeys, signature);
    QFile file(downloaded);
    if (!file.open(QIODevice::WriteOnly))
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "The update could not be saved: %1").arg(file.errorString()));
    // Arguments of a co_await are named values, never temporaries (see offTheUiThread).
    const std::function<void(qint64, qint64)> progress
        = [this](qint64 received, qint64 total) { emit downloadProgress(received, total); };
    const std::function<void(qint64, const QByteArray &)> stored = [&check](qint64 at, const QByteArray &bytes) {
        if (at == 0 && check.size() > 0)
            check.restart();
        check.addData(bytes);
    };
    co_await downloadToFile(m_network, url, file, length, progress, cancel, downloadLimits, stored);
    file.close();

    // What is left is the equation of each key, after the hash has caught up with the last byte.
    emit stepReached(Step::Verifying);
    const QByteArray signedBy = check.signer();

    emit stepReached(Step::Unpacking);
    if (!QDir().mkdir(unpacked))
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "The update could not be unpacked into %1").arg(unpacked));
    auto unpacking = offTheUiThread(unpack);
    auto done = co_await std::move(unpacking);
    done.take();
    QFile::remove(downloaded);
    co_return signedBy;
}

// What a download left ready beside the folder: the verified new version, in a work folder that
// stays locked (so no clean-up takes it) for as long as this lives.
struct Installer::Prepared
{
    std::unique_ptr<WorkFolder> work;
    QString unpacked;
    QString executable; // inside `unpacked`
    QString version;
    QString replacesVersion; // the installed version it was made for
    QString edSignature; // of what was downloaded for it: the same version may be published again
    qint64 length = 0;
    QJsonObject tree; // what `unpacked` held once verified (KeptRelease)
    QByteArray signedBy; // the key, base64, that signed what was downloaded
};

Installer::~Installer() = default;

QCoro::Task<QString> Installer::install(AppcastItem item, CancelToken cancel, std::function<QString()> whyNotNow)
{
    // One install of a folder at a time, across every running copy of the application.
    const std::unique_ptr<InstallLock> lock = lockForInstall();
    auto preparing = prepare(item, cancel);
    std::unique_ptr<Prepared> prepared = co_await std::move(preparing);
    // Unpacking cannot be stopped once it runs; a cancel that came meanwhile (the application
    // quits, say) still keeps the installed version.
    if (cancel.isCancelled())
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "The update was cancelled; nothing was installed"));
    if (whyNotNow) {
        if (const QString why = whyNotNow(); !why.isEmpty())
            throw UpdateException(why);
    }
    co_return swapIn(*prepared);
}

QCoro::Task<> Installer::stage(AppcastItem item, CancelToken cancel)
{
    // What was staged before stays until this one is ready in its place.
    std::unique_ptr<Prepared> prepared;
    {
        const std::unique_ptr<InstallLock> lock = lockForInstall();
        auto preparing = prepare(item, cancel);
        prepared = co_await std::move(preparing);
    }
    // What was verified is described now, so that a later run can check it again before it is
    // installed.
    auto describing = offTheUiThread([unpacked = prepared->unpacked] { return KeptRelease::describeTree(unpacked); });
    auto described = co_await std::move(describing);
    prepared->tree = described.take();
    prepared->edSignature = item.edSignature;
    prepared->length = item.enclosureLength;
    m_staged = std::move(prepared);
}

void Installer::keepStagedForLaterRun(const KeptFeed &feed)
{
    if (!m_staged || !feed.signedAt.isValid() || !feed.validUntil.isValid())
        return;
    // Whole on disk before the record says it is ready to install.
    if (syncsToDisk) {
        try {
            syncFolderTree(m_staged->unpacked);
        } catch (const UpdateException &error) {
            qCWarning(lcUpdatesInstall, "The staged update to %s is not kept for the next start: %s",
                qPrintable(m_staged->version), qPrintable(error.message()));
            return;
        }
    }
    const KeptRelease record { m_staged->version, m_staged->replacesVersion, m_staged->executable,
        m_staged->edSignature, m_staged->length, feed.signedAt, feed.validUntil, m_staged->tree, m_staged->signedBy,
        feed.address, feed.channels };
    try {
        m_staged->work->keep(record.toJson());
    } catch (const UpdateException &error) {
        // It is still installed at a clean quit; only a run that ends otherwise loses it.
        qCWarning(lcUpdatesInstall, "The staged update to %s is not kept for the next start: %s",
            qPrintable(m_staged->version), qPrintable(error.message()));
    }
}

std::optional<Installer::KeptInstall> Installer::installKept(
    const QDateTime &now, const std::function<QDateTime(const QUrl &)> &newestAcceptedFeed, const QStringList &channels)
{
    std::optional<KeptInstall> installed;
    // Each goes with its object at the end: the one installed then holds the previous version.
    std::vector<std::unique_ptr<WorkFolder>> kept = WorkFolder::takeKept(installParent(), workFolderPrefix());
    for (std::unique_ptr<WorkFolder> &work : kept) {
        const std::optional<KeptRelease> record = KeptRelease::fromJson(work->keptRecord());
        if (installed || !record)
            continue;
        try {
            // Verified under another key, or offered to other channels: not this build's to install.
            if (!m_releaseKeys.contains(record->publicKey) || !record->isForChannels(channels))
                throw UpdateException(QCoreApplication::translate(
                    "UpdateInstall", "it was verified for another build (its key or channels differ)"));
            if (now > record->feedValidUntil || newestAcceptedFeed(record->feedAddress) > record->feedSignedAt)
                throw UpdateException(QCoreApplication::translate(
                    "UpdateInstall", "the feed that offered it has expired or been replaced"));
            const Prepared prepared { nullptr, work->filePath(QStringLiteral("unpacked")), record->executable,
                record->version, record->replacesVersion, record->edSignature, record->length, record->tree,
                record->publicKey };
            const std::unique_ptr<InstallLock> lock
                = std::make_unique<InstallLock>(installPlaceOf(m_installFolder).installation);
            if (!lock->isHeld()) {
                // Another copy is installing now: what was kept stays for a later start.
                work->leaveInPlace();
                qCWarning(lcUpdatesInstall,
                    "The update to %s kept from an earlier run waits: another copy is installing an update",
                    qPrintable(record->version));
                continue;
            }
            if (const QString why = whyInstallIsRefused(); !why.isEmpty())
                throw UpdateException(why);
            const InstallManifest current = InstallManifest::readFrom(m_installFolder);
            if (current.version != prepared.replacesVersion)
                throw UpdateException(
                    QCoreApplication::translate("UpdateInstall", "version %1 is installed now").arg(current.version));
            if (KeptRelease::describeTree(prepared.unpacked) != prepared.tree
                || InstallManifest::readFrom(prepared.unpacked).executable != prepared.executable)
                throw UpdateException(QCoreApplication::translate("UpdateInstall", "it changed since it was verified"));
            checkPrepared(prepared, current.name);
            installed = KeptInstall { prepared.version, swapIn(prepared) };
        } catch (const UpdateException &error) {
            qCWarning(lcUpdatesInstall, "The update to %s kept from an earlier run was not installed: %s",
                qPrintable(record->version), qPrintable(error.message()));
        }
    }
    return installed;
}

QString Installer::stagedVersion() const
{
    return m_staged ? m_staged->version : QString();
}

void Installer::discardStaged()
{
    m_staged.reset();
}

QString Installer::installStaged()
{
    if (!m_staged)
        return {};
    const std::unique_ptr<Prepared> staged = std::move(m_staged);
    const std::unique_ptr<InstallLock> lock = lockForInstall();
    // Another copy may have installed a version meanwhile: swapIn() refuses what was staged for
    // the one before, and it goes.
    checkPrepared(*staged, InstallManifest::readFrom(m_installFolder).name);
    return swapIn(*staged);
}

std::unique_ptr<InstallLock> Installer::lockForInstall() const
{
    if (const QString why = whyInstallIsRefused(); !why.isEmpty())
        throw UpdateException(why);
    auto lock = std::make_unique<InstallLock>(installPlaceOf(m_installFolder).installation);
    if (!lock->isHeld())
        throw UpdateException(QCoreApplication::translate("UpdateInstall",
            "Another copy of this application is installing an update into %1 right "
            "now; try again once it has finished")
                                  .arg(QDir::toNativeSeparators(m_installFolder)));
    return lock;
}

// The unpacked folder must be a whole application of the installed one's name, of the offered
// version, with its program inside it.
void Installer::checkPrepared(const Prepared &prepared, const QString &installedName) const
{
    const InstallManifest incoming = InstallManifest::readFrom(prepared.unpacked);
    if (incoming.name != installedName)
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "The update is for %1, not %2; it was not installed")
                .arg(incoming.name, installedName));
    if (incoming.version != prepared.version)
        throw UpdateException(QCoreApplication::translate(
            "UpdateInstall", "The update holds version %1, not the %2 the feed offered; it was not installed")
                                  .arg(incoming.version, prepared.version));
    const QFileInfo executable(QDir(prepared.unpacked).filePath(incoming.executable));
    if (!executable.isFile() || executable.isSymLink() || !executable.isExecutable()
        || !executable.canonicalFilePath().startsWith(
            QFileInfo(prepared.unpacked).canonicalFilePath() + QLatin1Char('/')))
        throw UpdateException(QCoreApplication::translate(
            "UpdateInstall", "The update does not hold the application's program; it was not installed"));
}

QString Installer::swapIn(const Prepared &prepared)
{
    QFile::setPermissions(prepared.unpacked, QFile::permissions(m_installFolder));
    emit stepReached(Step::Swapping);
    // The new version whole on disk before it takes the application's place, and that exchange
    // on disk before the old version goes: a power cut at any point leaves one of the two whole.
    // Only what this install wrote: its files, the folders it made and the work folder's entry
    // of the new one, never the rest of what the file system has waiting.
    if (syncsToDisk) {
        syncFolderTree(prepared.unpacked);
        syncFolderEntries(QFileInfo(prepared.unpacked).absolutePath());
    }
    // Another user's copy may share the folder without sharing this lock: what it installed since
    // this one was prepared stays (never a downgrade).
    if (const QString installed = InstallManifest::readFrom(m_installFolder).version;
        installed != prepared.replacesVersion)
        throw UpdateException(QCoreApplication::translate(
            "UpdateInstall", "Version %1 was installed meanwhile, so the update to %2 was not")
                                  .arg(installed, prepared.version));
    const QString installed = putNewVersionInPlace(prepared.unpacked, m_installFolder, syncsToDisk);
    emit stepReached(Step::CleaningUp);
    // The work folder now holds the previous version (or, where versions sit side by side,
    // nothing); it goes with the prepared install.
    return QDir(installed).filePath(prepared.executable);
}

QCoro::Task<std::unique_ptr<Installer::Prepared>> Installer::prepare(AppcastItem item, CancelToken cancel)
{
    // Refused before anything is downloaded: without a length there is nothing to hold the
    // download to.
    if (item.enclosureLength <= 0)
        throw UpdateException(QCoreApplication::translate(
            "UpdateInstall", "The update could not be verified: the feed does not give its length"));
    if (item.enclosureLength > kLargestDownload)
        throw UpdateException(QCoreApplication::translate("UpdateInstall",
            "The update is %1 MiB, more than the %2 MiB an update may be; it was not "
            "downloaded")
                                  .arg(item.enclosureLength / (1024 * 1024))
                                  .arg(kLargestDownload / (1024 * 1024)));
    const InstallManifest installed = InstallManifest::readFrom(m_installFolder);
    const std::optional<int> order = compareReleaseVersions(item.version, installed.version);
    if (!order) {
        const QString itemProblem = releaseVersionProblem(item.version);
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall",
                "Version %1 is not known to be newer than the installed version %2: %3 cannot "
                "be ordered (%4); nothing was installed")
                .arg(item.version, installed.version, itemProblem.isEmpty() ? installed.version : item.version,
                    itemProblem.isEmpty() ? releaseVersionProblem(installed.version) : itemProblem));
    }
    // Another copy may have installed this version, or a newer one, since this copy started.
    if (*order <= 0)
        throw UpdateException(QCoreApplication::translate("UpdateInstall",
            "Version %1 is installed already, which is not older than %2; nothing was "
            "installed")
                                  .arg(installed.version, item.version));
    // A release kept by an earlier run is superseded by this one.
    WorkFolder::removeAbandoned(installParent(), workFolderPrefix(), true);

    // Everything of this install lives in one folder beside the application's, so the final
    // swap stays on one file system and one removal takes it all away.
    auto prepared = std::make_unique<Prepared>();
    prepared->work = std::make_unique<WorkFolder>(installParent(), workFolderPrefix());
    const WorkFolder &work = *prepared->work;
    prepared->version = item.version;
    prepared->replacesVersion = installed.version;

    const QString unpacked = work.filePath(QStringLiteral("unpacked"));
    prepared->unpacked = unpacked;
    // A delta from the installed version downloads far less. Whatever goes wrong with it (a
    // changed installed file, a damaged or forged delta, a failed download) the full archive is
    // taken instead, and checked as always; a cancel ends both.
    bool rebuilt = false;
    const ExtractionLimits limits = extractionLimits;
    const QString root = m_installFolder;
    lastDeltaFailure.clear();
    if (const AppcastDelta *delta = deltaFrom(item, installed.version)) {
        const QString deltaPath = work.filePath(QStringLiteral("update.delta"));
        const QByteArray signature = delta->edSignature.toLatin1();
        const std::function<void()> rebuild = [=] { rebuildFromDelta(deltaPath, root, unpacked, limits); };
        try {
            prepared->signedBy = co_await downloadAndUnpack(
                delta->url, delta->length, signature, deltaPath, unpacked, rebuild, cancel);
            rebuilt = true;
        } catch (const UpdateException &error) {
            if (cancel.isCancelled())
                throw;
            lastDeltaFailure = error.message();
            QDir(unpacked).removeRecursively();
        }
    }
    if (!rebuilt) {
        const QString archivePath = work.filePath(QStringLiteral("update.archive"));
        const QByteArray signature = item.edSignature.toLatin1();
        const std::function<void()> extract = [=] { extractArchiveSecurely(archivePath, unpacked, limits); };
        prepared->signedBy = co_await downloadAndUnpack(
            item.enclosureUrl, item.enclosureLength, signature, archivePath, unpacked, extract, cancel);
    }
    emit pathTaken(rebuilt ? Path::Delta : Path::Full);

    emit stepReached(Step::Checking);
    checkPrepared(*prepared, installed.name);
    prepared->executable = InstallManifest::readFrom(unpacked).executable;
    co_return prepared;
}
