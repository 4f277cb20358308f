// The story of a check: the feed is fetched (or its kept copy reused), verified and read off the
// UI thread, and what it offers is told, staged quietly, or shown.
#include "InstallerPackage.h"
#include "LinkedReleaseNotes.h"
#include "OfferDecision.h"
#include "OffTheUiThread.h"
#include "RetryAfter.h"
#include "UpdateEngine.h"
#include "UpdateException.h"
#include "UpdateLogging.h"

#include <QCoreApplication>
#include <QTimer>

void UpdateEngine::startCheck()
{
    if (m_checking || m_work.isEnding())
        return;
    m_checking = true;
    if (m_showProgress)
        drive().showChecking();
    // The check itself starts from the event loop, so that the caller (start-up, say) goes on
    // at once and never waits for the network.
    QTimer::singleShot(0, this, [this] {
        if (!m_work.isEnding())
            runCheck();
    });
    tellChecking();
}

void UpdateEngine::endCheck()
{
    m_checking = false;
    m_showProgress = false;
    tellChecking();
}

QCoro::Task<> UpdateEngine::runCheck()
{
    const OutstandingWork::Counted counted(m_work);
    m_installer->removeLeftovers(); // of an install that was killed half-way
    m_schedule.recordCheck();
    report(EngineEvent::CheckingForUpdate);
    // The application may have deleted the facility from that signal.
    if (m_work.isEnding()) {
        endCheck();
        co_return;
    }
    auto checking = m_work.check.run([this](CancelToken cancel) { return readFeed(cancel); });
    const WorkEnd<std::optional<FeedReading>> checked = co_await std::move(checking);
    const bool showOutcome = m_showProgress && !checked.cancelled;
    endCheck();
    // A facility deleted from that signal touches its settings no more.
    if (checked.cancelled || m_retired)
        co_return;
    if (!checked.failure.isEmpty()) {
        if (showOutcome)
            drive().showCheckFailed(checked.failure);
        // What the steps do not say of themselves is the feed's own content.
        reportError(checked.failure, checked.failureKind(UpdateFailure::Network, UpdateFailure::FeedInvalid));
        co_return;
    }
    // Nothing read: the facility was retired meanwhile.
    if (!checked.value || !*checked.value)
        co_return;
    auto presenting = present(**checked.value, showOutcome);
    co_await std::move(presenting);
}

// Reads the feed and takes its verdict on what is staged and what is offered (a failed check
// gives none). Empty when the facility was retired meanwhile. Throws UpdateException.
QCoro::Task<std::optional<FeedReading>> UpdateEngine::readFeed(CancelToken cancel)
{
    try {
        auto reading = fetchAndReadFeed(cancel);
        std::optional<FeedReading> read = co_await std::move(reading);
        if (read)
            acceptReading(*read);
        co_return read;
    } catch (const TransferError &error) {
        deferOnBusyServer(error);
        throw;
    }
}

// A server that is overloaded or down for a while says when to come back; the schedule does not
// ask it sooner.
void UpdateEngine::deferOnBusyServer(const TransferError &error)
{
    if (error.status() != 429 && error.status() != 503)
        return;
    if (const std::optional<QDateTime> retry = retryAfterTime(error.retryAfter(), m_clock.now()))
        m_schedule.deferUntil(*retry);
}

// The feed is asked for only if it changed since the copy cached at the last check; that copy is
// verified again as a download is, and one that no longer verifies is dropped and the feed
// fetched in full.
QCoro::Task<std::optional<FeedReading>> UpdateEngine::fetchAndReadFeed(CancelToken cancel)
{
    for (bool conditional = true;; conditional = false) {
        if (cancel.isCancelled()) // while the cached copy was verified
            throw UpdateException(QCoreApplication::translate("UpdateCheck", "The check was cancelled"));
        const std::optional<FeedCache::Cached> cached
            = conditional ? m_feedCache.load(m_feed) : std::optional<FeedCache::Cached>();
        const Validators validators = cached ? cached->validators : Validators();
        auto fetching = fetchDocumentUnlessUnchanged(m_network, m_feed, validators, m_options.limits, cancel);
        const DocumentAnswer answer = co_await std::move(fetching);
        const QByteArray document = answer.notModified ? cached->bytes : answer.body;
        if (m_keyLists) {
            auto following
                = m_keyLists->follow(m_network, m_feed, m_options.limits, cancel, [this] { return !m_retired; });
            co_await std::move(following);
            if (m_retired)
                co_return std::nullopt;
        }
        // Verifying, reading, selecting and sanitising meet whatever the server sent: off the UI
        // thread.
        auto readingFeed = offTheUiThread(
            [document, context = feedReadingContext()] { return readVerifiedFeed(document, context); });
        auto outcome = co_await std::move(readingFeed);
        if (answer.notModified && !outcome.result) {
            m_feedCache.drop();
            continue;
        }
        // A facility deleted meanwhile touches neither its settings nor its cache any more.
        if (m_retired)
            co_return std::nullopt;
        FeedReading reading = outcome.take();
        if (!answer.notModified)
            m_feedCache.store(m_feed, answer.body, answer.validators);
        co_return reading;
    }
}

FeedReadingContext UpdateEngine::feedReadingContext()
{
    return { m_options.publicKey, m_keyLists ? std::optional(m_keyLists->current()) : std::nullopt, m_clock.now(),
        m_stamps.newestFeed(m_feed), m_stamps.newestTimestamp(m_feed), m_options.runningVersion, m_options.system,
        { m_options.channels, rolloutGroup(), m_clock.now() }, !m_updateManager, m_installer->installFolder() };
}

void UpdateEngine::acceptReading(const FeedReading &reading)
{
    if (reading.updateManager)
        m_updateManager = reading.updateManager;
    if (isSignedBuild())
        m_stamps.remember(m_feed, reading.signedAt, reading.timestampSignedAt, m_clock.now());
    m_verified = { m_feed, reading.items, reading.signedAt, reading.validUntil };
    reviewStaging();
    withdrawStaleOffer(reading.update);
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

QCoro::Task<> UpdateEngine::present(FeedReading reading, bool showOutcome)
{
    const bool automatic = m_prompt->automaticUpdates();
    const bool managedElsewhere = m_updateManager && *m_updateManager != UpdateManager::None;
    // An installer is offered, never made ready quietly: it runs only when a person asked for it.
    const bool installer = reading.update && installerKindOf(*reading.update) != InstallerKind::None;
    const Offer offer = decideOffer(reading.update,
        { m_options.runningVersion, skippedVersion(), managedElsewhere, stagedVersion(), automatic,
            m_quietFailedVersion, automatic && !installer && m_installer->whyInstallIsRefused().isEmpty() });
    // Said once, by the first check shown after an update installed on quit.
    const bool justUpdated = showOutcome && m_settings.value(updatedOnQuitKey()).toString() == m_options.runningVersion;
    if (showOutcome)
        m_settings.remove(updatedOnQuitKey());
    if (offer == Offer::UpToDate) {
        presentUpToDate(reading, showOutcome, justUpdated);
        co_return;
    }
    const AppcastItem update = *reading.update;
    m_offered = update;
    if (update.criticalUpdate && !showOutcome)
        m_notifications.tellCritical(update.version, update.displayVersion());
    switch (offer) {
    case Offer::ManagedElsewhere:
        drive().setDownloadSize(-1);
        drive().showManagedUpdateAvailable(update.displayVersion(), reading.releaseNotes, update.criticalUpdate,
            whereUpdatesComeFrom(*m_updateManager, m_options.applicationName));
        report(EngineEvent::UpdateAvailable);
        co_return;
    case Offer::AlreadyStaged:
        presentAlreadyStaged(update, showOutcome);
        co_return;
    case Offer::InstallByHand:
        drive().setDownloadSize(-1);
        drive().showManualUpdateAvailable(
            update.displayVersion(), reading.releaseNotes, update.criticalUpdate, downloadPageOf(update));
        report(EngineEvent::UpdateAvailable);
        co_return;
    case Offer::StageQuietly: {
        auto staging = stageQuietly(update, showOutcome);
        if (co_await std::move(staging))
            co_return;
        break;
    }
    case Offer::UpToDate:
    case Offer::Install:
        break;
    }
    auto offering = presentOffer(update, reading.releaseNotes);
    co_await std::move(offering);
}

void UpdateEngine::presentUpToDate(const FeedReading &reading, bool showOutcome, bool justUpdated)
{
    if (showOutcome) {
        const bool skipped = isSkipped(reading.update, skippedVersion());
        drive().showUpToDate(upToDateMessage(m_options.applicationName, m_options.runningVersion, justUpdated,
            skipped ? reading.update : std::nullopt, reading.unorderable));
    }
    report(EngineEvent::UpdateNotAvailable);
}

// Made ready already ("Install on Quit", or automatically): it replaces this version at quit.
void UpdateEngine::presentAlreadyStaged(const AppcastItem &update, bool showOutcome)
{
    if (showOutcome)
        drive().showUpToDate(
            QCoreApplication::translate("UpdateCheck", "%1 %2 is ready and will be installed when you quit.")
                .arg(m_options.applicationName, update.displayVersion()));
    report(EngineEvent::UpdateAvailable);
}

// With automatic updates on, a new version is made ready for the next quit without a word. Not on
// a metered network or short of power, though: a check on the schedule then waits quietly for
// better conditions, and one shown answers with the offer.
QCoro::Task<bool> UpdateEngine::stageQuietly(AppcastItem update, bool showOutcome)
{
    auto asking = mayDownloadQuietly(update);
    const bool mayDownload = co_await std::move(asking);
    if (m_work.isEnding() || !m_offered || !isSameRelease(*m_offered, update))
        co_return true; // the facility's end, or a later check, came meanwhile
    if (!mayDownload && showOutcome)
        co_return false;
    if (showOutcome)
        drive().hide(); // the progress of a check that was shown
    report(EngineEvent::UpdateAvailable);
    if (mayDownload && !m_quietInstall)
        stageOffered(true);
    co_return true;
}

// A new version is shown whether the check ran in the foreground or on the schedule.
QCoro::Task<> UpdateEngine::presentOffer(AppcastItem update, QString releaseNotes)
{
    drive().setDownloadSize(isSignedBuild() ? installDownloadSize(update, m_options.runningVersion) : -1);
    if (!update.description.isEmpty()) {
        drive().showUpdateAvailable(update.displayVersion(), releaseNotes, update.criticalUpdate);
        report(EngineEvent::UpdateAvailable);
        co_return;
    }
    drive().showUpdateAvailable(update.displayVersion(), {}, update.criticalUpdate);
    report(EngineEvent::UpdateAvailable);
    if (mayLoadLinkedNotes(update, isSignedBuild())) {
        auto loading = loadReleaseNotes(update.releaseNotesLink, update.releaseNotesSha256);
        co_await std::move(loading);
    }
}

QCoro::Task<> UpdateEngine::loadReleaseNotes(QUrl link, QByteArray sha256)
{
    const OutstandingWork::Counted counted(m_work);
    if (m_work.isEnding())
        co_return;
    // Notes still loading for an earlier offer are not wanted any more.
    m_work.notes.cancel();
    auto loading = m_work.notes.run([this, link, sha256](CancelToken cancel) {
        return loadLinkedReleaseNotes(m_network, link, sha256, m_options.limits, cancel);
    });
    const WorkEnd<QString> loaded = co_await std::move(loading);
    if (loaded.value)
        drive().setReleaseNotes(*loaded.value);
}

QCoro::Task<bool> UpdateEngine::mayDownloadQuietly(const AppcastItem &item)
{
    const OutstandingWork::Counted counted(m_work);
    auto asking = m_downloadConditions.whyDownloadsWait();
    const QString why = co_await std::move(asking);
    if (!why.isEmpty())
        qCInfo(lcUpdatesInstall, "The automatic download of version %s waits: %s", qPrintable(item.displayVersion()),
            qPrintable(why));
    co_return why.isEmpty();
}
