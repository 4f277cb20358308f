#pragma once

#include "Appcast.h"
#include "CancelToken.h"
#include "CheckSchedule.h"
#include "DownloadConditions.h"
#include "EngineEvent.h"
#include "FeedCache.h"
#include "FeedClient.h"
#include "Installer.h"
#include "KeyListFollowing.h"
#include "NewestVerifiedFeed.h"
#include "OutstandingWork.h"
#include "PromptQmlType.h"
#include "ReplayStamps.h"
#include "SystemIdentity.h"
#include "UpdateFailure.h"
#include "UpdateManager.h"
#include "UpdateNotifications.h"
#include "UpdatePromptDriver.h"
#include "VerifiedFeedReading.h"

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
// Each call throws UpdateException when it refuses. It reports what happens as an EngineEvent.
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
    static QString newestFeedKey(const QUrl &feed, const QByteArray &identity)
    {
        return ReplayStamps::feedKey(feed, identity);
    }
    // The version of the publisher's key list this installation trusts now; 0 for a build without one.
    qint64 keyListVersion() const { return m_keyLists ? m_keyLists->current().version : 0; }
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
    // In the wait for its outstanding work to end (at the quit, and as it goes), which an event
    // loop of its own runs.
    bool isWaitingForWork() const { return m_work.isWaiting(); }
    QString skippedVersion() const;

signals:
    void eventOccurred(EngineEvent event);
    // The same event by its name (eventName).
    void updateEvent(const QString &name);
    // isChecking() changed; a cancelled check ends with no event.
    void checkingChanged();
    // An automatic staging has ended, however it ended.
    void quietStagingEnded();

private:
    UpdatePromptDriver drive() const { return UpdatePromptDriver(m_prompt); }
    // A person's answers in the prompt, and the installer's progress.
    void followThePrompt();
    void followTheInstaller();
    // Whether feeds and releases must be signed (by the build's key or its key list's roles).
    bool isSignedBuild() const { return !m_options.publicKey.isEmpty() || m_keyLists.has_value(); }
    InstallationContext installation();
    // The settings key of the version installed on quit, until a start of that version has said
    // so once.
    static QString updatedOnQuitKey();
    int rolloutGroup();
    // Where updates come from when another program makes them (Flatpak, Snap, the system's
    // packages); empty when they are this facility's.
    QString whyNotOurs() const;
    // Why the offered release cannot be installed here; empty when it can.
    QString whyNotInstallable() const;
    // Each event is told once the state it describes is set (the prompt's, stagedVersion(),
    // isChecking(), lastError()).
    void report(EngineEvent event);
    void reportDownloaded();
    void reportError(const QString &message, UpdateFailure kind);
    void tellChecking();

    // The story of a check (UpdateEngineCheck.cpp).
    void startCheck();
    QCoro::Task<> runCheck();
    QCoro::Task<std::optional<FeedReading>> readFeed(CancelToken cancel);
    QCoro::Task<std::optional<FeedReading>> fetchAndReadFeed(CancelToken cancel);
    FeedReadingContext feedReadingContext();
    void acceptReading(const FeedReading &reading);
    void endCheck();
    void deferOnBusyServer(const TransferError &error);
    QCoro::Task<> present(FeedReading reading, bool showOutcome);
    void presentUpToDate(const FeedReading &reading, bool showOutcome, bool justUpdated);
    void presentAlreadyStaged(const AppcastItem &update, bool showOutcome);
    // Whether the update was taken up quietly; false when it is to be offered after all.
    QCoro::Task<bool> stageQuietly(AppcastItem update, bool showOutcome);
    QCoro::Task<> presentOffer(AppcastItem update, QString releaseNotes);
    QCoro::Task<> loadReleaseNotes(QUrl link, QByteArray sha256);
    // After a verified feed: an offer it no longer makes (`update` is what it offers) is withdrawn
    // from the prompt.
    void withdrawStaleOffer(const std::optional<AppcastItem> &update);

    // The story of an install (UpdateEngineInstall.cpp).
    // Why `release` may not be installed now on the word of the newest verified feed; empty when it may.
    QString whyNewestFeedRefuses(const AppcastItem &release);
    // After each verified feed: a staging it withdrew (or left only as an announcement) goes, one
    // it still offers is kept for a later run with that feed's validity.
    void reviewStaging();
    QCoro::Task<> installOffered();
    // Hands `item`, an installer, to the waiter (setup/); true once the waiter runs.
    QCoro::Task<bool> handOverToInstallerOf(AppcastItem item, bool relaunch);
    // Ends the waiter of an installer handed over for the quit, which then runs nothing.
    void callOffHandedOver();
    QCoro::Task<> stageOffered(bool quietly);
    void concludeStaging(const AppcastItem &item, const WorkEnd<void> &ended, bool quietly);
    void relaunchInto(const QString &executable, const AppcastItem &item);
    // Whether an automatic download of `item` may start now: not on a metered network, nor short of
    // power. Why not is logged.
    QCoro::Task<bool> mayDownloadQuietly(const AppcastItem &item);
    QCoro::Task<> endQuietStaging();
    // After a download a person asked for: false when it was cancelled or failed (and shown so).
    bool concludeDownload(bool cancelled, const QString &failure, UpdateFailure kind);

    Clock &m_clock;
    QSettings &m_settings;
    Options m_options;
    QNetworkAccessManager m_network;
    CheckSchedule m_schedule;
    FeedCache m_feedCache;
    UpdatePrompt *m_prompt;
    UpdateDialogs *m_dialogs = nullptr;
    Installer *m_installer;
    OutstandingWork m_work;
    // The publisher's key lists the installation trusts, in a build with one.
    std::optional<KeyListFollowing> m_keyLists;
    ReplayStamps m_stamps;
    QUrl m_feed;
    bool m_checking = false;
    bool m_showProgress = false;
    bool m_retired = false;
    QString m_lastError;
    UpdateFailure m_lastFailure = UpdateFailure::Network;
    std::optional<AppcastItem> m_offered;
    std::optional<Installer::Path> m_pathTaken; // of the release downloading now
    bool m_quietInstall = false; // an automatic staging runs
    QString m_quietFailedVersion;
    std::optional<AppcastItem> m_handedOver; // an installer the waiter runs once the application has quit
    NewestVerifiedFeed m_verified;
    std::optional<AppcastItem> m_stagedItem; // as offered when it was staged
    std::optional<UpdateManager> m_updateManager; // asked at the first check that reads a feed
    DownloadConditions m_downloadConditions;
    UpdateNotifications m_notifications;
};
