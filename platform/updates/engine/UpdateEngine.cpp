#include "UpdateEngine.h"

#include "FeedCache.h"
#include "FeedSignature.h"
#include "Installer.h"
#include "InstallerHandOver.h"
#include "InstallerPackage.h"
#include "KeyListRotation.h"
#include "OffTheUiThread.h"
#include "ProcessReplacement.h"
#include "ReleaseNotes.h"
#include "RetryAfter.h"
#include "RoleSignedFeed.h"
#include "Sha256.h"
#include "SignalToTheHost.h"
#include "TerminationSignals.h"
#include "UpdateDialogs.h"
#include "UpdateError.h"
#include "UpdateLogging.h"
#include "UpdateManager.h"
#include "UpdateSelection.h"
#include "UpdateUrlPolicy.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

namespace {
const QString kSkippedVersionKey = QStringLiteral("updates/skippedVersion");
// When the newest signed feed accepted here was signed, kept for each feed and key (newestFeedKey):
// an older one of the same feed is a replay. Builds before that kept one for all feeds.
const QString kSharedNewestFeedKey = QStringLiteral("updates/newestFeedSignedAt");
const QString kRolloutGroupKey = QStringLiteral("updates/phasedRolloutGroup");
const QString kAutomaticUpdatesKey = QStringLiteral("updates/automatic");
// The version installed on quit, until a start of that version has said so once.
const QString kUpdatedToKey = QStringLiteral("updates/updatedOnQuitTo");

// The desktop's proxy settings, asked afresh for each connection: on Linux Qt reads http_proxy,
// https_proxy and no_proxy (through libproxy, where it is built with it), so the feed, the notes
// and the releases go the way the person's other programs go.
class DesktopProxies final : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override { return systemProxyForQuery(query); }
};

// What reading a feed came to, off the UI thread.
struct FeedReading
{
    std::optional<AppcastItem> update;
    QString releaseNotes; // the offered item's, sanitised
    QDateTime signedAt; // of a signed feed
    QDateTime validUntil; // of a signed feed: its own, or its timestamp's where that ends sooner
    QDateTime timestampSignedAt; // under a key list
    QList<AppcastItem> items;
    QList<UnorderableItem> unorderable; // left out for a version that cannot be ordered
    std::optional<UpdateManager> updateManager; // asked at the first check (it runs a program)
};
// The publisher's key lists accepted since the built-in one, by version, under the built-in list's
// digest: a build with another built-in list starts its own chain.
const QString kKeptKeyListsKey = QStringLiteral("updates/keyLists/%1/%2");
} // namespace

UpdateEngine::UpdateEngine(Clock &clock, QSettings &settings, Options options, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(settings)
    , m_options(std::move(options))
    , m_schedule(clock, settings)
    , m_feedCache(m_options.cacheFolder.isEmpty()
              ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates")
              : m_options.cacheFolder)
    , m_prompt(UpdatePromptDriver::make(m_options.applicationName, m_options.runningVersion, this))
    , m_installer(new Installer(m_network,
          m_options.installFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.installFolder,
          m_options.publicKey, this))
    , m_notifications(m_settings, m_options.applicationName)
{
    m_network.setAutoDeleteReplies(false);
    m_network.setProxyFactory(new DesktopProxies); // owned by the manager
    connect(&m_schedule, &CheckSchedule::due, this, &UpdateEngine::startCheck);
    connect(m_prompt, &UpdatePrompt::cancelRequested, this, [this] {
        // Abandons the transfer at once.
        cancelWork(m_cancelCheck);
        cancelWork(m_cancelInstall);
    });
    connect(m_prompt, &UpdatePrompt::skipRequested, this, [this] {
        if (m_offered && !m_retired)
            m_settings.setValue(kSkippedVersionKey, m_offered->version);
    });
    connect(m_prompt, &UpdatePrompt::installRequested, this, [this] { installOffered(); });
    connect(m_prompt, &UpdatePrompt::installOnQuitRequested, this, [this] { stageOffered(false); });
    // An automatic download that waited for the network or the power is taken up by a check then.
    connect(&m_downloadConditions, &DownloadConditions::cleared, this, [this] {
        if (!m_retired && m_prompt->automaticUpdates())
            startCheck();
    });
    m_prompt->setAutomaticUpdates(m_settings.value(kAutomaticUpdatesKey, false).toBool());
    connect(m_prompt, &UpdatePrompt::automaticUpdatesChanged, this, [this] {
        if (!m_retired)
            m_settings.setValue(kAutomaticUpdatesKey, m_prompt->automaticUpdates());
    });
    // At the quit, what is under way ends first (so that no download or check is left suspended);
    // then what was staged replaces this version, once the application's windows are gone.
    if (QCoreApplication::instance())
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            endOutstandingWork();
            if (!m_retired)
                installStagedUpdate();
        });
    connect(m_prompt, &UpdatePrompt::downloadPageRequested, this, [this] {
        if (m_prompt->downloadPage().isValid())
            QDesktopServices::openUrl(m_prompt->downloadPage());
    });
    // An automatic update works without a dialog.
    connect(m_installer, &Installer::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (!m_quietInstall)
            drive().showDownloading(received, total);
    });
    connect(m_installer, &Installer::stepReached, this, [this](Installer::Step step) {
        if (step == Installer::Step::Unpacking && !m_quietInstall)
            drive().showInstalling();
    });
    // Which way the new version came (a delta, or the full archive, perhaps after a delta that
    // could not be used): told with "update-downloaded" once it is here, verified and unpacked.
    connect(m_installer, &Installer::pathTaken, this, [this](Installer::Path path) { m_pathTaken = path; });
    if (m_options.showDialogs)
        m_dialogs = new UpdateDialogs(m_prompt, m_options.seedColor, m_options.dialogParent, this);
    if (!m_options.keyList.isEmpty()) {
        trustKeyList(readTrustedKeyList(m_options.keyList));
        for (const QByteArray &publicKey : m_keyList->release.publicKeys)
            m_builtInReleaseKeys.append(publicKey.toBase64());
        loadKeptKeyLists();
    }
}

UpdateEngine::~UpdateEngine()
{
    endOutstandingWork();
    delete m_dialogs; // the window goes before the prompt it shows
    m_dialogs = nullptr;
}

// Calls off the work `running` stands for, if any; it ends as cancelled at its next wait.
void UpdateEngine::cancelWork(std::optional<CancelToken> &running)
{
    if (running)
        std::exchange(running, std::nullopt)->cancel();
}

// Work that ends clears its mark, unless it was called off and other work has taken its place.
void UpdateEngine::endWork(std::optional<CancelToken> &running, const CancelToken &own)
{
    if (running == own)
        running.reset();
}

void UpdateEngine::abandonWork()
{
    m_endingWork = true; // and nothing new starts
    // Each transfer is abandoned; the coroutines awaiting them run on to their ends (a cancelled
    // one ends at once), so none is left suspended on the network to resume into a facility that
    // is gone. Work on a worker thread (verifying, unpacking) cannot be stopped, only waited for.
    cancelWork(m_cancelCheck);
    cancelWork(m_cancelInstall);
    cancelWork(m_cancelQuietStaging);
    cancelWork(m_cancelNotes);
}

void UpdateEngine::retire()
{
    m_retired = true;
    m_schedule.setInterval(0); // its timer would read the settings
    abandonWork();
}

void UpdateEngine::endOutstandingWork()
{
    abandonWork();
    if (m_outstandingWork == 0)
        return;
    // Waited for in an event loop of its own (no input reaches the windows meanwhile), ended by
    // the last of them or, at the latest, after two minutes. Once the application object is being
    // torn down there is no event loop left to run them: nothing is waited for then.
    if (QCoreApplication::closingDown())
        return;
    QEventLoop waiting;
    connect(this, &UpdateEngine::outstandingWorkEnded, &waiting, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(2), &waiting, &QEventLoop::quit);
    m_waitingForWork = true;
    if (m_outstandingWork > 0)
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    m_waitingForWork = false;
    if (m_outstandingWork > 0)
        qCWarning(lcUpdatesCheck, "The update facility ended with %d tasks still running", m_outstandingWork);
}

QString UpdateEngine::skippedVersion() const
{
    return m_settings.value(kSkippedVersionKey).toString();
}

void UpdateEngine::setFeedAddress(const QUrl &address)
{
    if (const QString why = whyUpdateUrlIsRefused(address); !why.isEmpty())
        throw UpdateError(
            //: %1 says why, as a clause in lower case
            QCoreApplication::translate("UpdateCheck", "The update feed address is refused: %1").arg(why));
    m_feed = address;
    // The one stamp of an earlier build belonged to the feed it read, as a rule this one.
    if (!m_options.publicKey.isEmpty() && !m_keyList && m_settings.contains(kSharedNewestFeedKey)) {
        const QString key = newestFeedKey(m_feed, m_options.publicKey);
        if (!m_settings.contains(key))
            m_settings.setValue(key, m_settings.value(kSharedNewestFeedKey));
        m_settings.remove(kSharedNewestFeedKey);
    }
}

void UpdateEngine::checkNow(bool background)
{
    if (m_feed.isEmpty())
        throw UpdateError(
            QCoreApplication::translate("UpdateCheck", "No update feed address is set, so there is nothing to check"));
    if (!background) {
        m_showProgress = true;
        if (m_checking)
            drive().showChecking();
    }
    startCheck();
}

void UpdateEngine::setCheckInterval(qint64 seconds)
{
    // The count only picks the grammatical number (one second, many seconds); %1 shows it whole.
    const int pluralCount = int(std::clamp(seconds, qint64(0), qint64(1000)));
    if (seconds != 0 && (seconds < kShortestCheckInterval || seconds > kLongestCheckInterval))
        throw UpdateError(QCoreApplication::translate("UpdateCheck",
            "A check interval of %1 seconds is refused: use 0 to turn scheduled checks "
            "off, or from %2 to %3 seconds (an hour to a year)",
            nullptr, pluralCount)
                              .arg(seconds)
                              .arg(kShortestCheckInterval)
                              .arg(kLongestCheckInterval));
    m_schedule.setInterval(seconds);
}

void UpdateEngine::report(const QString &event)
{
    const SignalToTheHost emitting;
    emit updateEvent(event);
}

void UpdateEngine::reportDownloaded()
{
    if (m_pathTaken)
        report(*m_pathTaken == Installer::Path::Delta ? QStringLiteral("delta-update") : QStringLiteral("full-update"));
    m_pathTaken.reset();
    report(QStringLiteral("update-downloaded"));
}

void UpdateEngine::reportError(const QString &message)
{
    m_lastError = message;
    report(QStringLiteral("error"));
}

void UpdateEngine::startCheck()
{
    if (m_checking || m_endingWork)
        return;
    m_checking = true;
    if (m_showProgress)
        drive().showChecking();
    // The check itself starts from the event loop, so that the caller (start-up, say) goes on
    // at once and never waits for the network.
    QTimer::singleShot(0, this, [this] {
        if (!m_endingWork)
            runCheck();
    });
}

QCoro::Task<> UpdateEngine::runCheck()
{
    const OutstandingWork outstanding(*this);
    m_installer->removeLeftovers(); // of an install that was killed half-way
    m_schedule.recordCheck();
    report(QStringLiteral("checking-for-update"));
    // The application may have deleted the facility from that signal.
    if (m_endingWork) {
        m_checking = false;
        m_showProgress = false;
        co_return;
    }
    const CancelToken cancel;
    m_cancelCheck = cancel;

    std::optional<AppcastItem> update;
    QList<UnorderableItem> unorderable;
    QString releaseNotes;
    QString failure;
    try {
        // Verifying, reading, selecting and sanitising meet whatever the server sent: off the UI
        // thread. A build with a key uses only what its publisher signed, and only while fresh.
        const auto feedReader = [&](const QByteArray &document) {
            return [document, key = m_options.publicKey, keyList = m_keyList, now = m_clock.now(),
                       newestAccepted = newestAcceptedFeed(m_feed), newestTimestamp = newestAcceptedTimestamp(m_feed),
                       running = m_options.runningVersion, system = m_options.system, askManager = !m_updateManager,
                       installFolder = m_installer->installFolder(),
                       context = SelectionContext { m_options.channels, rolloutGroup(), m_clock.now() }] {
                Appcast appcast;
                std::optional<FeedTimestamp> timestamp;
                if (keyList) {
                    RoleSignedFeed feed = verifiedFeedByRoles(document, *keyList);
                    appcast = parseAppcast(feed.signedBytes);
                    checkFeedFreshness(appcast, now, newestAccepted);
                    checkTimestampFreshness(feed.timestamp, *keyList, now, newestTimestamp);
                    timestamp = feed.timestamp;
                } else if (!key.isEmpty()) {
                    appcast = parseAppcast(verifiedFeedBytes(document, key));
                    checkFeedFreshness(appcast, now, newestAccepted);
                } else {
                    appcast = parseAppcast(document);
                }
                UpdateChoice choice = chooseUpdate(appcast.items, running, system, context);
                FeedReading result { std::move(choice.update), {}, appcast.signedAt,
                    timestamp ? std::min(appcast.validUntil, timestamp->validUntil) : appcast.validUntil,
                    timestamp ? timestamp->signedAt : QDateTime(), appcast.items, std::move(choice.unorderable), {} };
                // A critical fix that installs here goes before news of a release installed by hand.
                if (result.update && needsManualInstall(*result.update, running)) {
                    SelectionContext installable = context;
                    installable.installableOnly = true;
                    if (auto fix = selectUpdate(appcast.items, running, system, installable);
                        fix && fix->criticalUpdate)
                        result.update = fix;
                }
                if (result.update && !result.update->description.isEmpty())
                    result.releaseNotes = sanitizeReleaseNotes(result.update->description);
                if (askManager)
                    result.updateManager = updateManagerOf(installFolder);
                return result;
            };
        };
        // The feed is asked for only if it changed since the copy cached at the last check; that
        // copy is verified again as a download is, and one that no longer verifies is dropped and
        // the feed fetched in full.
        std::optional<FeedReading> reading;
        for (bool conditional = true; !reading; conditional = false) {
            if (cancel.isCancelled()) // while the cached copy was verified
                throw UpdateError(QCoreApplication::translate("UpdateCheck", "The check was cancelled"));
            const std::optional<FeedCache::Cached> cached
                = conditional ? m_feedCache.load(m_feed) : std::optional<FeedCache::Cached>();
            const Validators validators = cached ? cached->validators : Validators();
            auto fetching = fetchDocumentUnlessUnchanged(m_network, m_feed, validators, m_options.limits, cancel);
            const DocumentAnswer answer = co_await std::move(fetching);
            const QByteArray document = answer.notModified ? cached->bytes : answer.body;
            if (m_keyList) {
                auto following = followKeyLists(cancel);
                co_await std::move(following);
                if (m_retired)
                    co_return;
            }
            auto readingFeed = offTheUiThread(feedReader(document));
            auto outcome = co_await std::move(readingFeed);
            if (answer.notModified && !outcome.result) {
                m_feedCache.drop();
                continue;
            }
            // A facility deleted meanwhile touches neither its settings nor its cache any more.
            if (m_retired)
                co_return;
            reading = outcome.take();
            if (!answer.notModified)
                m_feedCache.store(m_feed, answer.body, answer.validators);
        }
        FeedReading read = *std::move(reading);
        if (read.updateManager)
            m_updateManager = read.updateManager;
        update = read.update;
        unorderable = read.unorderable;
        releaseNotes = read.releaseNotes;
        if (isSignedBuild())
            rememberNewestAccepted(read.signedAt, read.timestampSignedAt);
        // The verdict on what is staged and what is offered: a failed check (above) gives none.
        m_verifiedFeed = m_feed;
        m_verifiedItems = read.items;
        m_verifiedSignedAt = read.signedAt;
        m_verifiedUntil = read.validUntil;
        reviewStaging();
        withdrawStaleOffer(update);
    } catch (const TransferError &error) {
        failure = error.message();
        // A server that is overloaded or down for a while says when to come back; the schedule
        // does not ask it sooner.
        if (error.status() == 429 || error.status() == 503) {
            if (const std::optional<QDateTime> retry = retryAfterTime(error.retryAfter(), m_clock.now()))
                m_schedule.deferUntil(*retry);
        }
    } catch (const UpdateError &error) {
        failure = error.message();
    }
    const bool cancelled = cancel.isCancelled();
    endWork(m_cancelCheck, cancel);
    const bool showOutcome = m_showProgress && !cancelled;
    m_checking = false;
    m_showProgress = false;
    if (cancelled)
        co_return;

    if (!failure.isEmpty()) {
        if (showOutcome)
            drive().showCheckFailed(failure);
        reportError(failure);
        co_return;
    }
    const bool skipped = update && !update->criticalUpdate && update->version == skippedVersion();
    // Said once, by the first check shown after an update installed on quit.
    const bool justUpdated = showOutcome && m_settings.value(kUpdatedToKey).toString() == m_options.runningVersion;
    if (showOutcome)
        m_settings.remove(kUpdatedToKey);
    if (!update || skipped) {
        if (showOutcome) {
            QString message = justUpdated
                //: %1 is the application's name, %2 its version
                ? QCoreApplication::translate(
                    "UpdateCheck", "%1 was updated to version %2, the newest version available.")
                      .arg(m_options.applicationName, m_options.runningVersion)
                //: %1 is the application's name, %2 its version
                : QCoreApplication::translate("UpdateCheck", "%1 %2 is the newest version available.")
                      .arg(m_options.applicationName, m_options.runningVersion);
            if (skipped)
                //: A sentence added to the one before: keep the leading space
                message += QCoreApplication::translate("UpdateCheck", " You chose to skip version %1.")
                               .arg(update->displayVersion());
            if (const QString note = unorderableVersionsNote(unorderable); !note.isEmpty())
                message += QLatin1Char(' ') + note;
            drive().showUpToDate(message);
        }
        report(QStringLiteral("update-not-available"));
        co_return;
    }
    m_offered = update;
    if (update->criticalUpdate && !showOutcome)
        m_notifications.tellCritical(update->version, update->displayVersion());
    // Where another program keeps this installation up to date, it is told of and nothing more.
    if (m_updateManager && *m_updateManager != UpdateManager::None) {
        drive().setDownloadSize(-1);
        drive().showManagedUpdateAvailable(update->displayVersion(), releaseNotes, update->criticalUpdate,
            whereUpdatesComeFrom(*m_updateManager, m_options.applicationName));
        report(QStringLiteral("update-available"));
        co_return;
    }
    const bool manual = needsManualInstall(*update, m_options.runningVersion);
    // Made ready already ("Install on Quit", or automatically): it replaces this version at quit.
    if (!manual && m_installer->stagedVersion() == update->version) {
        if (showOutcome)
            drive().showUpToDate(
                QCoreApplication::translate("UpdateCheck", "%1 %2 is ready and will be installed when you quit.")
                    .arg(m_options.applicationName, update->displayVersion()));
        report(QStringLiteral("update-available"));
        co_return;
    }
    // With automatic updates on, a new version is made ready for the next quit without a word;
    // a critical one is still shown, and one that cannot be installed here is offered as usual.
    // Not on a metered network or short of power, though: a check on the schedule then waits
    // quietly for better conditions, and one shown answers with the offer.
    if (m_prompt->automaticUpdates() && !manual && !update->criticalUpdate && update->version != m_quietFailedVersion
        && m_installer->whyInstallIsRefused().isEmpty()) {
        auto asking = mayDownloadQuietly(*update);
        const bool mayDownload = co_await std::move(asking);
        if (m_endingWork || !m_offered || !isSameRelease(*m_offered, *update))
            co_return; // the facility's end, or a later check, came meanwhile
        if (mayDownload || !showOutcome) {
            if (showOutcome)
                drive().hide(); // the progress of a check that was shown
            report(QStringLiteral("update-available"));
            if (mayDownload && !m_quietInstall)
                stageOffered(true);
            co_return;
        }
    }
    // Announced only, or too far ahead to be installed over this version: told of, and sent to
    // its download page.
    if (manual) {
        drive().setDownloadSize(-1);
        drive().showManualUpdateAvailable(
            update->displayVersion(), releaseNotes, update->criticalUpdate, downloadPage());
        report(QStringLiteral("update-available"));
        co_return;
    }
    // What installing it downloads: the delta from this version where there is one.
    qint64 downloadSize = update->enclosureLength;
    for (const AppcastDelta &delta : update->deltas) {
        if (delta.fromVersion == m_options.runningVersion && delta.length > 0)
            downloadSize = delta.length;
    }
    drive().setDownloadSize(isSignedBuild() ? downloadSize : -1);
    // A new version is shown whether the check ran in the foreground or on the schedule.
    if (!update->description.isEmpty()) {
        drive().showUpdateAvailable(update->displayVersion(), releaseNotes, update->criticalUpdate);
        report(QStringLiteral("update-available"));
    } else {
        drive().showUpdateAvailable(update->displayVersion(), {}, update->criticalUpdate);
        report(QStringLiteral("update-available"));
        // In a build with a key, linked notes are shown only where the signed item fixes their hash.
        if (update->releaseNotesLink.isValid() && (!isSignedBuild() || !update->releaseNotesSha256.isEmpty()))
            co_await loadReleaseNotes(update->releaseNotesLink, update->releaseNotesSha256);
    }
}

// Drawn once per installation and kept, so that its place in every phased rollout stays the same.
int UpdateEngine::rolloutGroup()
{
    bool valid = false;
    int group = m_settings.value(kRolloutGroupKey).toInt(&valid);
    if (!valid || group < 1 || group > 7) {
        group = int(QRandomGenerator::system()->bounded(1, 8));
        m_settings.setValue(kRolloutGroupKey, group);
    }
    return group;
}

QString UpdateEngine::newestFeedKey(const QUrl &feed, const QByteArray &identity)
{
    const QByteArray feedIdentity = feed.toString(QUrl::FullyEncoded).toUtf8() + '\n' + identity;
    return QStringLiteral("updates/feeds/%1/newestSignedAt")
        .arg(QString::fromLatin1(Sha256::hashHex(feedIdentity).left(32)));
}

QString UpdateEngine::whyNotOurs() const
{
    if (!m_updateManager || *m_updateManager == UpdateManager::None)
        return {};
    return whereUpdatesComeFrom(*m_updateManager, m_options.applicationName);
}

QByteArray UpdateEngine::trustIdentity() const
{
    if (m_options.keyList.isEmpty())
        return m_options.publicKey;
    return "key-list:" + Sha256::hashHex(m_options.keyList);
}

QString UpdateEngine::keptKeyListKey(qint64 version) const
{
    return kKeptKeyListsKey.arg(QString::fromLatin1(Sha256::hashHex(m_options.keyList).left(32))).arg(version);
}

void UpdateEngine::trustKeyList(const KeyList &list)
{
    m_keyList = list;
    QList<QByteArray> releaseKeys;
    for (const QByteArray &publicKey : list.release.publicKeys)
        releaseKeys.append(publicKey.toBase64());
    m_installer->setReleaseKeys(releaseKeys);
}

void UpdateEngine::loadKeptKeyLists()
{
    const KeyListSource kept = [this](qint64 version) -> std::optional<QByteArray> {
        const QVariant value = m_settings.value(keptKeyListKey(version));
        if (!value.isValid())
            return std::nullopt;
        return QByteArray::fromBase64(value.toString().toLatin1());
    };
    try {
        // Expiry is the feed check's to judge, with its message; here only the chain counts.
        newestTrustedKeyList(*m_keyList, kept, m_clock.now(), [this](const KeyList &list) { trustKeyList(list); });
    } catch (const UpdateError &error) {
        if (m_keyList->expires >= m_clock.now())
            qCWarning(lcUpdatesCheck, "A key list kept here was passed over: %s", qPrintable(error.message()));
    }
}

QCoro::Task<> UpdateEngine::followKeyLists(CancelToken cancel)
{
    FetchLimits limits = m_options.limits;
    limits.maximumBytes = kLargestKeyListDocument;
    // The next list is asked for at every check, whatever the feed names: a feed signed by keys that
    // a newer list revoked names the list they still count in, so its word cannot be what stops the
    // walk.
    for (qint64 step = 0; step < kMostKeyListSteps; ++step) {
        const qint64 version = m_keyList->version + 1;
        const QUrl address = m_feed.resolved(QUrl(QStringLiteral("keys/%1.json").arg(version)));
        QByteArray document;
        try {
            auto fetching = fetchDocument(m_network, address, limits, cancel);
            document = co_await std::move(fetching);
        } catch (const TransferError &error) {
            // Not published (yet); an object store that may not list its files answers 403. The
            // feed's own check then says which list it could not reach, if it names one.
            if (error.status() == 404 || error.status() == 410 || error.status() == 403)
                co_return;
            throw;
        }
        if (m_retired)
            co_return;
        const KeyList next = nextTrustedKeyList(*m_keyList, document);
        m_settings.setValue(keptKeyListKey(next.version), QString::fromLatin1(document.toBase64()));
        trustKeyList(next);
    }
}

namespace {

// The identity under which a stamp is kept for whichever key this installation trusts, so that the
// next build's key, whatever it is, starts from it.
constexpr char kAnyTrustedKey[] = "any trusted key";
constexpr char kTimestampStamp[] = "\ntimestamp";

QDateTime keptStamp(const QSettings &settings, const QString &key)
{
    // Kept to the millisecond (as feeds are signed); a stamp kept before then has whole seconds.
    return QDateTime::fromString(settings.value(key).toString(), Qt::ISODateWithMs);
}

// Never moved back, even by another running copy that accepted an older feed meanwhile.
void keepNewerStamp(QSettings &settings, const QString &key, const QDateTime &time)
{
    const QDateTime kept = keptStamp(settings, key);
    if (!kept.isValid() || time > kept)
        settings.setValue(key, time.toUTC().toString(Qt::ISODateWithMs));
}

} // namespace

QDateTime UpdateEngine::newestAcceptedFeed(const QUrl &feed) const
{
    QDateTime newest = keptStamp(m_settings, newestFeedKey(feed, trustIdentity()));
    QList<QByteArray> earlierIdentities { kAnyTrustedKey };
    // A build that moved from pinning one key to a key list naming it as a release key.
    earlierIdentities += m_builtInReleaseKeys;
    for (const QByteArray &identity : std::as_const(earlierIdentities)) {
        const QDateTime earlier = keptStamp(m_settings, newestFeedKey(feed, identity));
        if (earlier.isValid() && (!newest.isValid() || earlier > newest))
            newest = earlier;
    }
    return newest;
}

QDateTime UpdateEngine::newestAcceptedTimestamp(const QUrl &feed) const
{
    if (!m_keyList)
        return {};
    const QDateTime own = keptStamp(m_settings, newestFeedKey(feed, trustIdentity() + kTimestampStamp));
    const QDateTime carried = keptStamp(m_settings, newestFeedKey(feed, QByteArray(kAnyTrustedKey) + kTimestampStamp));
    return !carried.isValid() || (own.isValid() && own > carried) ? own : carried;
}

void UpdateEngine::rememberNewestAccepted(const QDateTime &feedSignedAt, const QDateTime &timestampSignedAt)
{
    // No later than now: a feed or timestamp signed ahead of the clock (within the skew allowed)
    // would otherwise make every honest one of the hours until then look older than one seen.
    const QDateTime now = m_clock.now();
    const QDateTime feedStamp = std::min(feedSignedAt, now);
    keepNewerStamp(m_settings, newestFeedKey(m_feed, trustIdentity()), feedStamp);
    keepNewerStamp(m_settings, newestFeedKey(m_feed, kAnyTrustedKey), feedStamp);
    if (!timestampSignedAt.isValid())
        return;
    const QDateTime timestampStamp = std::min(timestampSignedAt, now);
    keepNewerStamp(m_settings, newestFeedKey(m_feed, trustIdentity() + kTimestampStamp), timestampStamp);
    keepNewerStamp(m_settings, newestFeedKey(m_feed, QByteArray(kAnyTrustedKey) + kTimestampStamp), timestampStamp);
}

void UpdateEngine::withdrawStaleOffer(const std::optional<AppcastItem> &update)
{
    if (!m_offered || (update && isSameRelease(*update, *m_offered)))
        return;
    // The newest verified feed no longer offers it (withdrawn, or followed by a newer one): it is
    // not installed from the prompt that showed it, and that offer goes.
    m_offered.reset();
    if (m_prompt->stage() == UpdatePrompt::UpdateAvailable)
        drive().hide();
}

QString UpdateEngine::whyNewestFeedRefuses(const AppcastItem &item)
{
    // An expired feed, or one older than a feed another running copy accepted since, may have been
    // followed by one that withdrew the release.
    m_settings.sync();
    if (!newestFeedOffers(item))
        return QCoreApplication::translate(
            "UpdateCheck", "Version %1 is no longer offered by the update feed, so it was not installed")
            .arg(item.displayVersion());
    if (!m_verifiedUntil.isValid() || m_clock.now() > m_verifiedUntil
        || (m_verifiedSignedAt.isValid() && newestAcceptedFeed(m_verifiedFeed) > m_verifiedSignedAt))
        return QCoreApplication::translate("UpdateCheck",
            "The update feed that offered version %1 has expired or been replaced, so it was not "
            "installed; check for updates again")
            .arg(item.displayVersion());
    return {};
}

QCoro::Task<> UpdateEngine::loadReleaseNotes(QUrl link, QByteArray sha256)
{
    const OutstandingWork outstanding(*this);
    if (m_endingWork)
        co_return;
    FetchLimits limits = m_options.limits;
    limits.maximumBytes = ReleaseNotes::kLargestLinkedDocument;
    // Notes still loading for an earlier offer are not wanted any more.
    cancelWork(m_cancelNotes);
    const CancelToken cancel;
    m_cancelNotes = cancel;
    try {
        QString contentType;
        auto fetching = fetchDocument(m_network, link, limits, cancel, &contentType);
        const QByteArray body = co_await std::move(fetching);
        if (!sha256.isEmpty() && Sha256::hashHex(body) != sha256)
            throw UpdateError(
                //: Why release notes could not be loaded: "they" are the notes
                QCoreApplication::translate("UpdateCheck", "they are not the notes the publisher signed"));
        auto sanitising
            = offTheUiThread([body, contentType] { return sanitizeReleaseNotesDocument(body, contentType); });
        auto sanitised = co_await std::move(sanitising);
        drive().setReleaseNotes(sanitised.take());
    } catch (const UpdateError &error) {
        drive().setReleaseNotes(
            QStringLiteral("<p>%1</p>")
                .arg(QCoreApplication::translate("UpdateCheck", "The release notes could not be loaded: %1")
                         .arg(error.message())
                         .toHtmlEscaped()));
    }
    endWork(m_cancelNotes, cancel);
}

// A person's answer goes before an automatic staging: that one is cancelled, and awaited.
QCoro::Task<> UpdateEngine::endQuietStaging()
{
    const OutstandingWork outstanding(*this);
    if (!m_quietInstall)
        co_return;
    cancelWork(m_cancelQuietStaging);
    if (m_quietInstall)
        co_await qCoro(this, &UpdateEngine::quietStagingEnded);
}

QCoro::Task<> UpdateEngine::stageOffered(bool quietly)
{
    const OutstandingWork outstanding(*this);
    if (m_endingWork)
        co_return;
    if (!quietly) {
        auto ending = endQuietStaging();
        co_await std::move(ending);
    }
    if (!m_offered || m_cancelInstall || m_quietInstall || m_endingWork)
        co_return;
    if (const QString why = whyNotOurs().isEmpty() ? m_installer->whyInstallIsRefused() : whyNotOurs();
        !why.isEmpty()) {
        if (!quietly)
            drive().showInstallFailed(why, whyNotOurs().isEmpty() ? downloadPage() : QUrl());
        co_return;
    }
    const AppcastItem item = *m_offered;
    if (!quietly) {
        drive().showDownloading(0, item.enclosureLength);
        if (m_endingWork) // deleted from that signal
            co_return;
    }
    const CancelToken cancel;
    std::optional<CancelToken> &running = quietly ? m_cancelQuietStaging : m_cancelInstall;
    running = cancel;
    m_quietInstall = quietly;
    QString failure;
    try {
        auto staging = m_installer->stage(item, cancel);
        co_await std::move(staging);
    } catch (const UpdateError &error) {
        failure = error.message();
    }
    const bool cancelled = cancel.isCancelled();
    endWork(running, cancel);
    if (failure.isEmpty())
        m_stagedItem = item;
    // A feed read while it downloaded may have withdrawn it. (A facility deleted meanwhile keeps it
    // as it is, for the next start: its settings may be gone.)
    if (!m_retired)
        reviewStaging();
    if (failure.isEmpty() && m_installer->stagedVersion() == item.version) {
        reportDownloaded();
        if (quietly && !m_retired)
            m_notifications.tellStaged(item.version, item.displayVersion());
    }
    if (quietly) {
        m_quietInstall = false;
        // One that failed is offered in its dialog from then on, where the failure can be seen.
        if (!cancelled && !failure.isEmpty())
            m_quietFailedVersion = item.version;
        if (!failure.isEmpty())
            reportError(failure);
        emit quietStagingEnded();
        co_return;
    }
    if (concludeDownload(cancelled, failure))
        drive().hide();
}

QCoro::Task<bool> UpdateEngine::mayDownloadQuietly(const AppcastItem &item)
{
    const OutstandingWork outstanding(*this);
    auto asking = m_downloadConditions.whyDownloadsWait();
    const QString why = co_await std::move(asking);
    if (!why.isEmpty())
        qCInfo(lcUpdatesInstall, "The automatic download of version %s waits: %s", qPrintable(item.displayVersion()),
            qPrintable(why));
    co_return why.isEmpty();
}

bool UpdateEngine::concludeDownload(bool cancelled, const QString &failure)
{
    if (cancelled) {
        drive().hide();
        return false;
    }
    if (!failure.isEmpty()) {
        // Once a download has begun, a failure may be a forged release (a verification that did
        // not pass, say): nothing from the feed that offered it is offered any more.
        drive().showInstallFailed(failure, {});
        reportError(failure);
        return false;
    }
    return true;
}

QString UpdateEngine::stagedVersion() const
{
    return m_installer->stagedVersion();
}

bool UpdateEngine::isSameRelease(const AppcastItem &first, const AppcastItem &second)
{
    // A release published again under the same version, with another archive, is another release.
    return first.version == second.version && first.edSignature == second.edSignature
        && first.enclosureLength == second.enclosureLength;
}

bool UpdateEngine::newestFeedOffers(const AppcastItem &release)
{
    QList<AppcastItem> items;
    for (const AppcastItem &item : std::as_const(m_verifiedItems)) {
        if (isSameRelease(item, release))
            items.append(item);
    }
    const SelectionContext installable { m_options.channels, rolloutGroup(), m_clock.now(), true };
    return selectUpdate(items, m_options.runningVersion, m_options.system, installable).has_value();
}

void UpdateEngine::dropWithdrawnStaging()
{
    if (!m_installer->stagedVersion().isEmpty() && (!m_stagedItem || !newestFeedOffers(*m_stagedItem)))
        m_installer->discardStaged();
}

void UpdateEngine::reviewStaging()
{
    dropWithdrawnStaging();
    m_installer->keepStagedForLaterRun({ m_verifiedFeed, m_verifiedSignedAt, m_verifiedUntil, m_options.channels });
}

bool UpdateEngine::installKeptUpdate()
{
    m_settings.sync(); // what other running copies accepted
    showInstallerOutcome(m_installer->installFolder(), m_prompt);
    // What an install cut short left (by a kill or a power cut: a work folder, or the previous
    // version after the exchange) goes first; the application's folder is whole either way.
    m_installer->removeLeftovers();
    const std::optional<Installer::KeptInstall> installed = m_installer->installKept(
        m_clock.now(), [this](const QUrl &feed) { return newestAcceptedFeed(feed); }, m_options.channels);
    if (!installed)
        return false;
    m_settings.setValue(kUpdatedToKey, installed->version);
    // Told before this process becomes the new version, which would lose a call still on its way.
    m_notifications.tellInstalled(installed->version, installed->version).waitForFinished();
    m_settings.sync();
    if (m_options.relaunch)
        replaceProcessWith(installed->executable);
    return true;
}

bool UpdateEngine::installStagedUpdate()
{
    const QString version = m_installer->stagedVersion();
    if (version.isEmpty())
        return false;
    // Installed only on the word of the newest verified feed, as "Install Update" is.
    //: Why a staged update was not installed: no feed offered it
    if (const QString why = m_stagedItem ? whyNewestFeedRefuses(*m_stagedItem)
                                         : QCoreApplication::translate("UpdateCheck", "nothing offered it");
        !why.isEmpty()) {
        m_installer->discardStaged();
        qCWarning(lcUpdatesCheck, "The update to %s was not installed: %s", qPrintable(version), qPrintable(why));
        return false;
    }
    try {
        m_installer->installStaged();
    } catch (const UpdateError &error) {
        // The application is on its way out: nobody is left to show this to.
        qCWarning(
            lcUpdatesCheck, "The update to %s was not installed: %s", qPrintable(version), qPrintable(error.message()));
        reportError(error.message());
        return false;
    }
    report(QStringLiteral("before-quit-for-update"));
    m_settings.setValue(kUpdatedToKey, version);
    m_settings.sync();
    return true;
}

QUrl UpdateEngine::downloadPage() const
{
    if (!m_offered)
        return {};
    // A page the person is sent to from an unsigned feed: only over https, never plain http.
    const QUrl page = m_offered->link.isValid() ? m_offered->link : m_offered->enclosureUrl;
    return page.scheme() == QLatin1String("https") && whyUpdateUrlIsRefused(page).isEmpty() ? page : QUrl();
}

QCoro::Task<> UpdateEngine::installOffered()
{
    const OutstandingWork outstanding(*this);
    if (m_endingWork)
        co_return;
    auto ending = endQuietStaging();
    co_await std::move(ending);
    if (!m_offered || m_cancelInstall || m_endingWork)
        co_return;
    if (const QString why = whyNotOurs().isEmpty() ? m_installer->whyInstallIsRefused() : whyNotOurs();
        !why.isEmpty()) {
        drive().showInstallFailed(why, whyNotOurs().isEmpty() ? downloadPage() : QUrl());
        co_return;
    }
    const AppcastItem item = *m_offered;
    // As at the quit: only on the word of the newest verified feed, while it is valid; asked again
    // just before the swap, for a check may have read a newer feed meanwhile.
    if (const QString why = whyNewestFeedRefuses(item); !why.isEmpty()) {
        m_offered.reset();
        drive().showInstallFailed(why, {});
        reportError(why);
        co_return;
    }
    // An MSI or a setup program runs once the application has quit (setup/).
    if (installerKindOf(item) != InstallerKind::None) {
        auto handing = handOverToInstaller(
            { m_network, m_installer->releaseKeys(), m_installer->installFolder(), item, downloadPage(), m_prompt },
            m_cancelInstall);
        if (co_await std::move(handing) && !m_endingWork) {
            report(QStringLiteral("before-quit-for-update"));
            const SignalToTheHost quitting;
            m_options.quitApplication();
        }
        co_return;
    }
    drive().showDownloading(0, item.enclosureLength);
    if (m_endingWork) // deleted from that signal
        co_return;
    const CancelToken cancel;
    m_cancelInstall = cancel;
    QString executable;
    QString failure;
    try {
        const std::function<QString()> whyNotNow = [this, item] { return whyNewestFeedRefuses(item); };
        auto installing = m_installer->install(item, cancel, whyNotNow);
        executable = co_await std::move(installing);
    } catch (const UpdateError &error) {
        failure = error.message();
    }
    const bool cancelled = cancel.isCancelled();
    endWork(m_cancelInstall, cancel);
    if (!concludeDownload(cancelled, failure))
        co_return;
    reportDownloaded();
    drive().hide();
    report(QStringLiteral("before-quit-for-update"));
    if (!m_options.relaunch)
        co_return;
    if (!startProgramWithOriginalArguments(executable)) {
        drive().showInstallFailed(QCoreApplication::translate("UpdateCheck",
                                      "Version %1 is installed but could not be started; please start "
                                      "%2 again.")
                                      .arg(item.displayVersion(), m_options.applicationName),
            {});
        co_return;
    }
    // The application's own code runs in there (its windows close), and may delete the facility.
    const SignalToTheHost quitting;
    m_options.quitApplication();
}
