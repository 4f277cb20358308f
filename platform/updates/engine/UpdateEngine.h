#pragma once

#include "Appcast.h"
#include "CancelToken.h"
#include "CheckSchedule.h"
#include "DownloadConditions.h"
#include "FeedCache.h"
#include "FeedClient.h"
#include "Installer.h"
#include "KeyList.h"
#include "PromptQmlType.h"
#include "SystemIdentity.h"
#include "UpdateFailure.h"
#include "UpdateManager.h"
#include "UpdateNotifications.h"
#include "UpdatePromptDriver.h"

#include <functional>
#include <optional>
#include <QColor>
#include <QCoreApplication>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>

class UpdateDialogs;

// The software-update facility behind Solvane::UpdateFacility: reads the appcast feed, tells the
// person of a new version through its own dialogs, and checks again on a schedule. Tests make
// their own with a clock and settings of theirs.
//
// Each call throws UpdateError when it refuses.
// Events, by name: checking-for-update, update-available, update-not-available, error,
// delta-update or full-update (how an install got the new version), update-downloaded,
// before-quit-for-update.
class UpdateEngine : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString applicationName;
        QString runningVersion;
        SystemIdentity system = SystemIdentity::current();
        FetchLimits limits = {};
        bool showDialogs = true;
        // The dialogs' Material 3 seed colour; invalid: the library's own.
        QColor seedColor = {};
        QPointer<QWindow> dialogParent = {};
        // The application's own folder, replaced by an update, and the base64 Ed25519 key that
        // updates must be signed with (empty: updates are announced, never installed).
        QString installFolder = {};
        QByteArray publicKey = {};
        // Or the publisher's key list this build trusts (a document the publisher's tool made): its
        // root keys are the pin, and the installation follows the publisher's later lists from it.
        QByteArray keyList = {};
        // The update channels followed besides the default one (items without a channel).
        QStringList channels = {};
        // Where the last accepted feed is kept for conditional checks; empty: the application's
        // cache folder.
        QString cacheFolder = {};
        // After installing: start the new version, then quit this one.
        bool relaunch = true;
        std::function<void()> quitApplication = [] { QCoreApplication::quit(); };
    };

    // The library's promise; a year at most keeps every time the schedule computes in range.
    static constexpr qint64 kShortestCheckInterval = Solvane::UpdateFacility::shortestCheckInterval;
    static constexpr qint64 kLongestCheckInterval = Solvane::UpdateFacility::longestCheckInterval;

    UpdateEngine(Clock &clock, QSettings &settings, Options options, QObject *parent = nullptr);
    ~UpdateEngine() override;

    // Refuses a malformed address, user info, and any scheme but https (http only to loopback).
    void setFeedAddress(const QUrl &address);
    // Takes up a check and returns; never waits for the network. Refuses when no feed is set. A
    // check asked for while one runs joins it; in the foreground it makes that check show itself.
    void checkNow(bool background);
    // The settings key of when the newest feed accepted from `feed` under `publicKey` was signed:
    // one for each feed and key, so that moving to another feed (a beta one) is no replay.
    // Under a key list the identity is the built-in list's, and its timestamps have a stamp of their own.
    static QString newestFeedKey(const QUrl &feed, const QByteArray &identity);
    // The version of the publisher's key list this installation trusts now; 0 for a build without one.
    qint64 keyListVersion() const { return m_keyList ? m_keyList->version : 0; }
    // 0 turns scheduled checks off; otherwise from kShortestCheckInterval to kLongestCheckInterval
    // seconds.
    void setCheckInterval(qint64 seconds);

    UpdatePrompt *prompt() const { return m_prompt; }
    // The version made ready to replace this one at quit ("Install on Quit", or an automatic
    // update), or empty.
    QString stagedVersion() const;
    // Why the last check or install failed, as the "error" event tells it, and how.
    QString lastError() const { return m_lastError; }
    UpdateFailure lastFailure() const { return m_lastFailure; }
    // Swaps the staged version in; done when the application quits. The next start runs it.
    // False when nothing was staged or it could not be installed (nothing is then changed), and
    // when the newest verified feed no longer offers it or has expired (it is then dropped).
    bool installStagedUpdate();
    // Installs a release that an earlier run staged but could not install before it ended (it was
    // killed, or lost its display), once it checks out as it did when it was verified; then,
    // where the options say to relaunch, this process becomes the new version. Called at start,
    // before any window shows. False when nothing was installed.
    bool installKeptUpdate();
    bool isChecking() const { return m_checking; }
    // Ends what is under way without waiting for it: checks, downloads and notes are abandoned,
    // and nothing new starts. For a facility deleted from inside one of its own signals.
    void abandonWork();
    // For a facility deleted while its code is still on the stack: abandons its work, and touches its
    // settings no more (the application may delete them with the facility); nothing is installed at
    // the quit then (a staged release stays kept for the next start).
    void retire();
    // In the wait of endOutstandingWork(), which an event loop of its own runs.
    bool isWaitingForWork() const { return m_waitingForWork; }
    QString skippedVersion() const;

signals:
    void updateEvent(const QString &name);
    // isChecking() changed; a cancelled check ends with no event.
    void checkingChanged();
    // An automatic staging has ended, however it ended.
    void quietStagingEnded();
    // The last of the facility's coroutines under way has ended.
    void outstandingWorkEnded();

private:
    UpdatePromptDriver drive() const { return UpdatePromptDriver(m_prompt); }
    static void cancelWork(std::optional<CancelToken> &running);
    static void endWork(std::optional<CancelToken> &running, const CancelToken &own);
    void startCheck();
    QCoro::Task<> runCheck();
    QCoro::Task<> loadReleaseNotes(QUrl link, QByteArray sha256);
    // Whether feeds and releases must be signed (by the build's key or its key list's roles).
    bool isSignedBuild() const { return !m_options.publicKey.isEmpty() || m_keyList.has_value(); }
    // What the stamps of accepted feeds are kept under: the build's key, or its built-in key list.
    QByteArray trustIdentity() const;
    // Where updates come from when another program makes them (Flatpak, Snap, the system's
    // packages); empty when they are this facility's.
    QString whyNotOurs() const;
    // The key lists accepted since the built-in one, walked again from it: a kept list is trusted
    // only through the chain of root signatures that leads to it, never for being kept.
    void loadKeptKeyLists();
    QString keptKeyListKey(qint64 version) const;
    // Follows the publisher's key lists, published beside the feed as keys/N.json, from the one
    // trusted now to the newest, keeping each one accepted. A list that is not there ends the walk
    // (a feed that names a later one is then refused).
    QCoro::Task<> followKeyLists(CancelToken cancel);
    void trustKeyList(const KeyList &list);
    // When the newest feed accepted here from `feed` was signed, or the clock's time then if that is
    // earlier: the newest of the stamp kept for this build's key, the one kept for whichever key the
    // installation trusts next, and, in a build with a key list, those that builds pinning one of its
    // release keys kept. A change of key (a rotation, a move to a key list) never reopens replay.
    QDateTime newestAcceptedFeed(const QUrl &feed) const;
    // When the newest timestamp accepted here from `feed` was signed (builds with a key list), in
    // the same way.
    QDateTime newestAcceptedTimestamp(const QUrl &feed) const;
    // Keeps what a check accepted as the newest seen, under this build's key and for any key after it.
    void rememberNewestAccepted(const QDateTime &feedSignedAt, const QDateTime &timestampSignedAt);
    int rolloutGroup();
    static bool isSameRelease(const AppcastItem &first, const AppcastItem &second);
    // Whether the newest verified feed offers `release` for this installation to install: the
    // same version, of the same archive.
    bool newestFeedOffers(const AppcastItem &release);
    // Why `release` may not be installed now on the word of the newest verified feed (it no longer
    // offers it, has expired, or a newer one was accepted since); empty when it may.
    QString whyNewestFeedRefuses(const AppcastItem &release);
    // After a verified feed: an offer it no longer makes (`update` is what it offers) is withdrawn
    // from the prompt.
    void withdrawStaleOffer(const std::optional<AppcastItem> &update);
    // A staged version that the newest verified feed no longer offers (withdrawn, or left only as
    // an announcement) is dropped, and its folder goes.
    void dropWithdrawnStaging();
    // After each verified feed: a staging it withdrew goes, one it still offers is kept for a
    // later run with that feed's validity.
    void reviewStaging();
    QCoro::Task<> installOffered();
    QCoro::Task<> stageOffered(bool quietly);
    // Whether an automatic download of `item` may start now: not on a metered network, nor short of
    // power. Why not is logged.
    QCoro::Task<bool> mayDownloadQuietly(const AppcastItem &item);
    QCoro::Task<> endQuietStaging();
    // After a download a person asked for: false when it was cancelled or failed (and shown so).
    bool concludeDownload(bool cancelled, const QString &failure, UpdateFailure kind);
    QUrl downloadPage() const;
    // Each event is told once the state it describes is set (the prompt's, stagedVersion(),
    // isChecking(), lastError()).
    void report(const QString &event);
    void reportDownloaded();
    void reportError(const QString &message, UpdateFailure kind);
    void tellChecking();
    // Cancels what is under way (checks, downloads, notes) and waits, bounded, until every
    // coroutine of the facility has ended: at the quit, and before the facility goes.
    void endOutstandingWork();
    // Counts a coroutine of the facility from its start to its end.
    struct OutstandingWork
    {
        explicit OutstandingWork(UpdateEngine &facility)
            : m_facility(facility)
        {
            ++m_facility.m_outstandingWork;
        }
        ~OutstandingWork()
        {
            if (--m_facility.m_outstandingWork == 0)
                emit m_facility.outstandingWorkEnded();
        }
        OutstandingWork(const OutstandingWork &) = delete;
        OutstandingWork &operator=(const OutstandingWork &) = delete;
        UpdateEngine &m_facility;
    };

    Clock &m_clock;
    QSettings &m_settings;
    Options m_options;
    QNetworkAccessManager m_network;
    CheckSchedule m_schedule;
    FeedCache m_feedCache;
    UpdatePrompt *m_prompt;
    UpdateDialogs *m_dialogs = nullptr;
    Installer *m_installer;
    std::optional<CancelToken> m_cancelInstall; // while a release downloads for a person
    QUrl m_feed;
    bool m_checking = false;
    QString m_lastError;
    UpdateFailure m_lastFailure = UpdateFailure::Network;
    std::optional<Installer::Path> m_pathTaken; // of the release downloading now
    bool m_showProgress = false;
    std::optional<CancelToken> m_cancelCheck; // while a check runs
    std::optional<AppcastItem> m_offered;
    bool m_quietInstall = false; // an automatic staging runs
    std::optional<CancelToken> m_cancelQuietStaging;
    std::optional<CancelToken> m_cancelNotes;
    int m_outstandingWork = 0;
    bool m_endingWork = false;
    bool m_waitingForWork = false;
    bool m_retired = false;
    QString m_quietFailedVersion;
    // The items of the newest feed read and verified in this run, when it was signed and until
    // when it is valid; and what was staged (its item as offered then).
    QUrl m_verifiedFeed;
    QList<AppcastItem> m_verifiedItems;
    QDateTime m_verifiedSignedAt;
    QDateTime m_verifiedUntil;
    std::optional<AppcastItem> m_stagedItem;
    std::optional<KeyList> m_keyList; // the newest the installation trusts, in a build with one
    QList<QByteArray> m_builtInReleaseKeys; // base64, of the key list built in
    std::optional<UpdateManager> m_updateManager; // asked at the first check that reads a feed
    DownloadConditions m_downloadConditions;
    UpdateNotifications m_notifications;
};
