#pragma once

#include "Appcast.h"
#include "ArchiveExtraction.h"
#include "FeedClient.h"

#include <functional>
#include <memory>
#include <optional>
#include <QCoroTask>
#include <QObject>

class InstallLock;
class QNetworkAccessManager;

// Installs a release into the application's own folder: downloads the archive beside the
// folder, checks its length and Ed25519 signature, unpacks it securely, checks that it is a
// whole application of the same name and the offered version, and swaps it for the installed
// folder in one atomic step. Until that step the installed version is untouched; whatever fails
// or is cancelled, the temporary files go. Left-overs of an install that was killed are
// removed by the next one.
class Installer : public QObject
{
    Q_OBJECT

public:
    enum class Step { Downloading, Verifying, Unpacking, Checking, Swapping, CleaningUp };
    Q_ENUM(Step)
    // How the new folder was made: from a delta of the installed version, or the full archive.
    enum class Path { Delta, Full };
    Q_ENUM(Path)

    static constexpr qint64 kLargestDownload = qint64(2) * 1024 * 1024 * 1024;

    Installer(
        QNetworkAccessManager &network, QString installFolder, QByteArray publicKeyBase64, QObject *parent = nullptr);
    ~Installer() override;

    QString installFolder() const { return m_installFolder; }
    // The keys a release may be signed with (base64): the build's one key, or the release keys of
    // the publisher's key list this installation trusts now. Empty: nothing is installed.
    void setReleaseKeys(QList<QByteArray> publicKeysBase64) { m_releaseKeys = std::move(publicKeysBase64); }
    QList<QByteArray> releaseKeys() const { return m_releaseKeys; }
    // Empty when the folder may be replaced; else why not, in words for the person.
    QString whyInstallIsRefused() const;
    // Returns the new version's executable. Throws UpdateException. Cancelling `cancel` stops it,
    // up to the swap. `whyNotNow`, asked just before the swap, may still refuse it (the newest
    // feed withdrew the release meanwhile, say): a non-empty reason is thrown.
    QCoro::Task<QString> install(AppcastItem item, CancelToken cancel = {}, std::function<QString()> whyNotNow = {});
    // Downloads, verifies and unpacks the release as install() does, and keeps it ready beside
    // the folder, locked against clean-ups, until installStaged() or until this object goes (a
    // killed process leaves it to the next clean-up). Throws UpdateException.
    QCoro::Task<> stage(AppcastItem item, CancelToken cancel = {});
    // The staged version, or empty.
    QString stagedVersion() const;
    // The newest verified feed that offers what is staged: where it is, when it was signed, until
    // when it is valid, and the channels it was read for.
    struct KeptFeed
    {
        QUrl address;
        QDateTime signedAt;
        QDateTime validUntil;
        QStringList channels;
    };
    // Keeps what is staged for a later run, should this one end without installing it (killed, or
    // its display gone), with the newest verified feed that offers it; called again as newer feeds
    // still offer it.
    void keepStagedForLaterRun(const KeptFeed &feed);
    struct KeptInstall
    {
        QString version;
        QString executable;
    };
    // Installs a release that an earlier run staged and kept, after checking it again against
    // what was recorded when it was verified; one that no longer checks out, whose feed has
    // expired or been followed by a newer one (`newestAcceptedFeed` of its address), that was
    // verified under another key or for other `channels`, or that was made for another installed
    // version, is removed. One whose install another copy holds back stays for a later start.
    // Nothing when nothing was installed.
    std::optional<KeptInstall> installKept(const QDateTime &now,
        const std::function<QDateTime(const QUrl &)> &newestAcceptedFeed, const QStringList &channels);
    // Drops what was staged; its folder goes.
    void discardStaged();
    // Swaps the staged release in (checked again first) and returns its executable; empty when
    // nothing is staged. Throws UpdateException, and then the staged release is gone.
    QString installStaged();
    // Removes what installs that were killed left beside the folder; never a live install's.
    void removeLeftovers() const;

    ExtractionLimits extractionLimits = {};
    // Why the last install could not use its delta (empty when it did, or had none).
    QString lastDeltaFailure;
    FetchLimits downloadLimits = downloadFetchLimits();
    // Whether an install makes its writes durable, in order, before and after the swap; off only
    // to measure what that costs.
    bool syncsToDisk = true;

signals:
    void stepReached(Installer::Step step);
    void downloadProgress(qint64 received, qint64 total);
    void pathTaken(Installer::Path path);

private:
    struct Prepared;
    QCoro::Task<std::unique_ptr<Prepared>> prepare(AppcastItem item, CancelToken cancel);
    void checkPrepared(const Prepared &prepared, const QString &installedName) const;
    QString swapIn(const Prepared &prepared);
    std::unique_ptr<InstallLock> lockForInstall() const;
    const AppcastDelta *deltaFrom(const AppcastItem &item, const QString &runningVersion) const;
    // Downloads `url` to `downloaded`, checks its length and signature, then makes the new folder
    // `unpacked` with `unpack` off the UI thread.
    // Returns the key that signed it.
    QCoro::Task<QByteArray> downloadAndUnpack(QUrl url, qint64 length, QByteArray signature, QString downloaded,
        QString unpacked, std::function<void()> unpack, CancelToken cancel);
    QString workFolderPrefix() const;
    QString installParent() const;

    QNetworkAccessManager &m_network;
    QString m_installFolder;
    QList<QByteArray> m_releaseKeys; // base64
    std::unique_ptr<Prepared> m_staged;
};
