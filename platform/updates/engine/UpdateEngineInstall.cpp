// The story of an install: the offered release is downloaded and verified, then swapped in at
// once ("Install Update") or staged to be swapped in at the quit; always on the word of the newest
// verified feed.
#include "InstallerHandOver.h"
#include "InstallerPackage.h"
#include "OfferDecision.h"
#include "ProcessReplacement.h"
#include "SignalToTheHost.h"
#include "UpdateEngine.h"
#include "UpdateException.h"
#include "UpdateLogging.h"

#include <QCoreApplication>
#include <QCoroSignal>

QString UpdateEngine::whyNewestFeedRefuses(const AppcastItem &release)
{
    // An expired feed, or one older than a feed another running copy accepted since, may have been
    // followed by one that withdrew the release.
    m_settings.sync();
    return m_verified.whyRefuses(release, installation(), m_stamps.newestFeed(m_verified.address));
}

void UpdateEngine::reviewStaging()
{
    // A staged version that the newest verified feed no longer offers (withdrawn, or left only as
    // an announcement) is dropped, and its folder goes.
    if (!m_installer->stagedVersion().isEmpty() && (!m_stagedItem || !m_verified.offers(*m_stagedItem, installation())))
        m_installer->discardStaged();
    // So is an installer waiting for the quit: its waiter is called off.
    if (m_handedOver && !m_verified.offers(*m_handedOver, installation()))
        callOffHandedOver();
    m_installer->keepStagedForLaterRun(
        { m_verified.address, m_verified.signedAt, m_verified.validUntil, m_options.channels });
}

// A person's answer goes before an automatic staging: that one is cancelled, and awaited.
QCoro::Task<> UpdateEngine::endQuietStaging()
{
    const OutstandingWork::Counted counted(m_work);
    if (!m_quietInstall)
        co_return;
    m_work.quietStaging.cancel();
    if (m_quietInstall)
        co_await qCoro(this, &UpdateEngine::quietStagingEnded);
}

QCoro::Task<> UpdateEngine::stageOffered(bool quietly)
{
    const OutstandingWork::Counted counted(m_work);
    if (m_work.isEnding())
        co_return;
    if (!quietly) {
        auto ending = endQuietStaging();
        co_await std::move(ending);
    }
    if (!m_offered || m_work.install.isRunning() || m_quietInstall || m_work.isEnding())
        co_return;
    if (const QString why = whyNotInstallable(); !why.isEmpty()) {
        if (!quietly)
            drive().showInstallFailed(why, whyNotOurs().isEmpty() ? downloadPageOf(*m_offered) : QUrl());
        co_return;
    }
    const AppcastItem item = *m_offered;
    // An installer is never made ready quietly (it is offered); "Install on Quit" hands it to the
    // waiter at once, which runs it once the application has quit, without starting it again.
    if (installerKindOf(item) != InstallerKind::None) {
        if (quietly)
            co_return;
        if (const QString why = whyNewestFeedRefuses(item); !why.isEmpty()) {
            m_offered.reset();
            drive().showInstallFailed(why, {});
            reportError(why, UpdateFailure::StaleFeed);
            co_return;
        }
        auto handing = handOverToInstallerOf(item, false);
        if (co_await std::move(handing) && !m_work.isEnding()) {
            m_handedOver = item;
            drive().hide();
            report(EngineEvent::UpdateDownloaded);
        }
        co_return;
    }
    if (!quietly) {
        drive().showDownloading(0, item.enclosureLength);
        if (m_work.isEnding()) // deleted from that signal
            co_return;
    }
    callOffHandedOver();
    m_quietInstall = quietly;
    WorkSlot &slot = quietly ? m_work.quietStaging : m_work.install;
    auto staging = slot.run([this, item](CancelToken cancel) { return m_installer->stage(item, cancel); });
    const WorkEnd<void> staged = co_await std::move(staging);
    concludeStaging(item, staged, quietly);
}

void UpdateEngine::callOffHandedOver()
{
    if (!m_handedOver)
        return;
    callOffWaitingInstaller();
    qCInfo(lcUpdatesCheck, "The installer of version %s no longer waits for the quit",
        qPrintable(m_handedOver->displayVersion()));
    m_handedOver.reset();
}

QCoro::Task<bool> UpdateEngine::handOverToInstallerOf(AppcastItem item, bool relaunch)
{
    // One update at a time: an installer handed over before is called off for the one chosen now.
    callOffHandedOver();
    auto handing = m_work.install.run([this, item, relaunch](CancelToken cancel) {
        return handOverToInstaller({ m_network, m_installer->releaseKeys(), m_installer->installFolder(), item,
                                       downloadPageOf(item), m_prompt, relaunch },
            cancel);
    });
    const WorkEnd<bool> handed = co_await std::move(handing);
    co_return handed.value &&*handed.value;
}

void UpdateEngine::concludeStaging(const AppcastItem &item, const WorkEnd<void> &staged, bool quietly)
{
    if (staged.failure.isEmpty())
        m_stagedItem = item;
    // A feed read while it downloaded may have withdrawn it. (A facility deleted meanwhile keeps it
    // as it is, for the next start: its settings may be gone.)
    if (!m_retired)
        reviewStaging();
    if (staged.failure.isEmpty() && m_installer->stagedVersion() == item.version) {
        reportDownloaded();
        if (quietly && !m_retired)
            m_notifications.tellStaged(item.version, item.displayVersion());
    }
    if (!quietly) {
        if (concludeDownload(staged.cancelled, staged.failure, downloadFailureKind(staged)))
            drive().hide();
        return;
    }
    m_quietInstall = false;
    // One that failed is offered in its dialog from then on, where the failure can be seen.
    if (!staged.cancelled && !staged.failure.isEmpty())
        m_quietFailedVersion = item.version;
    if (!staged.failure.isEmpty())
        reportError(staged.failure, downloadFailureKind(staged));
    emit quietStagingEnded();
}

bool UpdateEngine::concludeDownload(bool cancelled, const QString &failure, UpdateFailure kind)
{
    if (cancelled) {
        drive().hide();
        return false;
    }
    if (!failure.isEmpty()) {
        // Once a download has begun, a failure may be a forged release (a verification that did
        // not pass, say): nothing from the feed that offered it is offered any more.
        drive().showInstallFailed(failure, {});
        reportError(failure, kind);
        return false;
    }
    return true;
}

QCoro::Task<> UpdateEngine::installOffered()
{
    const OutstandingWork::Counted counted(m_work);
    if (m_work.isEnding())
        co_return;
    auto ending = endQuietStaging();
    co_await std::move(ending);
    if (!m_offered || m_work.install.isRunning() || m_work.isEnding())
        co_return;
    if (const QString why = whyNotInstallable(); !why.isEmpty()) {
        drive().showInstallFailed(why, whyNotOurs().isEmpty() ? downloadPageOf(*m_offered) : QUrl());
        co_return;
    }
    const AppcastItem item = *m_offered;
    // As at the quit: only on the word of the newest verified feed, while it is valid; asked again
    // just before the swap, for a check may have read a newer feed meanwhile.
    if (const QString why = whyNewestFeedRefuses(item); !why.isEmpty()) {
        m_offered.reset();
        drive().showInstallFailed(why, {});
        reportError(why, UpdateFailure::StaleFeed);
        co_return;
    }
    // An MSI or a setup program runs once the application has quit (setup/), and starts it again.
    if (installerKindOf(item) != InstallerKind::None) {
        auto handing = handOverToInstallerOf(item, true);
        if (co_await std::move(handing) && !m_work.isEnding()) {
            report(EngineEvent::BeforeQuitForUpdate);
            const SignalToTheHost quitting;
            m_options.quitApplication();
        }
        co_return;
    }
    drive().showDownloading(0, item.enclosureLength);
    if (m_work.isEnding()) // deleted from that signal
        co_return;
    callOffHandedOver();
    auto installing = m_work.install.run([this, item](CancelToken cancel) {
        const std::function<QString()> whyNotNow = [this, item] { return whyNewestFeedRefuses(item); };
        return m_installer->install(item, cancel, whyNotNow);
    });
    const WorkEnd<QString> installed = co_await std::move(installing);
    if (!concludeDownload(installed.cancelled, installed.failure, downloadFailureKind(installed)))
        co_return;
    reportDownloaded();
    drive().hide();
    report(EngineEvent::BeforeQuitForUpdate);
    if (m_options.relaunch)
        relaunchInto(*installed.value, item);
}

void UpdateEngine::relaunchInto(const QString &executable, const AppcastItem &item)
{
    if (!startProgramWithOriginalArguments(executable)) {
        drive().showInstallFailed(QCoreApplication::translate("UpdateCheck",
                                      "Version %1 is installed but could not be started; please start "
                                      "%2 again.")
                                      .arg(item.displayVersion(), m_options.applicationName),
            {});
        return;
    }
    // The application's own code runs in there (its windows close), and may delete the facility.
    const SignalToTheHost quitting;
    m_options.quitApplication();
}

bool UpdateEngine::installKeptUpdate()
{
    m_settings.sync(); // what other running copies accepted
    showInstallerOutcome(m_installer->installFolder(), m_prompt);
    // What an install cut short left (by a kill or a power cut: a work folder, or the previous
    // version after the exchange) goes first; the application's folder is whole either way.
    m_installer->removeLeftovers();
    const std::optional<Installer::KeptInstall> installed = m_installer->installKept(
        m_clock.now(), [this](const QUrl &feed) { return m_stamps.newestFeed(feed); }, m_options.channels);
    if (!installed)
        return false;
    m_settings.setValue(updatedOnQuitKey(), installed->version);
    // Told before this process becomes the new version, which would lose a call still on its way.
    m_notifications.tellInstalled(installed->version, installed->version).waitForFinished();
    m_settings.sync();
    if (m_options.relaunch)
        replaceProcessWith(installed->executable);
    return true;
}

bool UpdateEngine::installStagedUpdate()
{
    // An installer waiting for this quit runs only on the word of the newest verified feed too.
    if (m_handedOver && !whyNewestFeedRefuses(*m_handedOver).isEmpty())
        callOffHandedOver();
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
    } catch (const UpdateException &error) {
        // The application is on its way out: nobody is left to show this to.
        qCWarning(
            lcUpdatesCheck, "The update to %s was not installed: %s", qPrintable(version), qPrintable(error.message()));
        reportError(error.message(), failureOf(error, UpdateFailure::Install));
        return false;
    }
    report(EngineEvent::BeforeQuitForUpdate);
    m_settings.setValue(updatedOnQuitKey(), version);
    m_settings.sync();
    return true;
}
