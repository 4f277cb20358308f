#include "UpdateEngine.h"

#include "SignalToTheHost.h"
#include "UpdateDialogs.h"
#include "UpdateException.h"
#include "UpdateUrlPolicy.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QNetworkProxyFactory>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {
const QString kSkippedVersionKey = QStringLiteral("updates/skippedVersion");
const QString kRolloutGroupKey = QStringLiteral("updates/phasedRolloutGroup");
const QString kAutomaticUpdatesKey = QStringLiteral("updates/automatic");

// The desktop's proxy settings, asked afresh for each connection: on Linux Qt reads http_proxy,
// https_proxy and no_proxy (through libproxy, where it is built with it), so the feed, the notes
// and the releases go the way the person's other programs go.
class DesktopProxies final : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override { return systemProxyForQuery(query); }
};

QString feedCacheFolder(const QString &configured)
{
    return configured.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates")
        : configured;
}

std::optional<KeyListFollowing> keyListsOf(
    QSettings &settings, const QByteArray &builtIn, const QDateTime &now, Installer *installer)
{
    if (builtIn.isEmpty())
        return std::nullopt;
    return KeyListFollowing(settings, builtIn, now, [installer](const KeyList &list) {
        QList<QByteArray> releaseKeys;
        for (const QByteArray &publicKey : list.release.publicKeys)
            releaseKeys.append(publicKey.toBase64());
        installer->setReleaseKeys(releaseKeys);
    });
}

} // namespace

UpdateEngine::UpdateEngine(Clock &clock, QSettings &settings, Options options, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(settings)
    , m_options(std::move(options))
    , m_schedule(clock, settings)
    , m_feedCache(feedCacheFolder(m_options.cacheFolder))
    , m_prompt(UpdatePromptDriver::make(m_options.applicationName, m_options.runningVersion, this))
    , m_installer(new Installer(m_network,
          m_options.installFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_options.installFolder,
          m_options.publicKey, this))
    , m_keyLists(keyListsOf(m_settings, m_options.keyList, m_clock.now(), m_installer))
    , m_stamps(m_settings, ReplayStamps::trustIdentity(m_options.publicKey, m_options.keyList),
          m_keyLists ? m_keyLists->builtInReleaseKeys() : QList<QByteArray>(), m_keyLists.has_value())
    , m_notifications(m_settings, m_options.applicationName)
{
    m_network.setAutoDeleteReplies(false);
    m_network.setProxyFactory(new DesktopProxies); // owned by the manager
    connect(&m_schedule, &CheckSchedule::due, this, &UpdateEngine::startCheck);
    followThePrompt();
    // An automatic download that waited for the network or the power is taken up by a check then.
    connect(&m_downloadConditions, &DownloadConditions::cleared, this, [this] {
        if (!m_retired && m_prompt->automaticUpdates())
            startCheck();
    });
    // At the quit, what is under way ends first (so that no download or check is left suspended);
    // then what was staged replaces this version, once the application's windows are gone.
    if (QCoreApplication::instance())
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            m_work.end();
            if (!m_retired)
                installStagedUpdate();
        });
    followTheInstaller();
    if (m_options.showDialogs)
        m_dialogs = new UpdateDialogs(m_prompt, m_options.seedColor, m_options.dialogParent, this);
}

void UpdateEngine::followThePrompt()
{
    connect(m_prompt, &UpdatePrompt::cancelRequested, this, [this] {
        // Abandons the transfer at once.
        m_work.check.cancel();
        m_work.install.cancel();
    });
    connect(m_prompt, &UpdatePrompt::skipRequested, this, [this] {
        if (m_offered && !m_retired)
            m_settings.setValue(kSkippedVersionKey, m_offered->version);
    });
    connect(m_prompt, &UpdatePrompt::installRequested, this, [this] { installOffered(); });
    connect(m_prompt, &UpdatePrompt::installOnQuitRequested, this, [this] { stageOffered(false); });
    m_prompt->setAutomaticUpdates(m_settings.value(kAutomaticUpdatesKey, false).toBool());
    connect(m_prompt, &UpdatePrompt::automaticUpdatesChanged, this, [this] {
        if (!m_retired)
            m_settings.setValue(kAutomaticUpdatesKey, m_prompt->automaticUpdates());
    });
    connect(m_prompt, &UpdatePrompt::downloadPageRequested, this, [this] {
        if (m_prompt->downloadPage().isValid())
            QDesktopServices::openUrl(m_prompt->downloadPage());
    });
}

void UpdateEngine::followTheInstaller()
{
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
}

UpdateEngine::~UpdateEngine()
{
    m_work.end();
    delete m_dialogs; // the window goes before the prompt it shows
    m_dialogs = nullptr;
}

void UpdateEngine::abandonWork()
{
    m_work.abandon();
}

void UpdateEngine::retire()
{
    m_retired = true;
    m_schedule.setInterval(0); // its timer would read the settings
    abandonWork();
}

QString UpdateEngine::skippedVersion() const
{
    return m_settings.value(kSkippedVersionKey).toString();
}

void UpdateEngine::setFeedAddress(const QUrl &address)
{
    if (const QString why = whyUpdateUrlIsRefused(address); !why.isEmpty())
        throw UpdateException(
            //: %1 says why, as a clause in lower case
            QCoreApplication::translate("UpdateCheck", "The update feed address is refused: %1").arg(why));
    m_feed = address;
    // The one stamp of an earlier build belonged to the feed it read, as a rule this one.
    if (!m_options.publicKey.isEmpty() && !m_keyLists)
        m_stamps.adoptSharedStamp(m_feed);
}

void UpdateEngine::checkNow(bool background)
{
    if (m_feed.isEmpty())
        throw UpdateException(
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
        throw UpdateException(QCoreApplication::translate("UpdateCheck",
            "A check interval of %1 seconds is refused: use 0 to turn scheduled checks "
            "off, or from %2 to %3 seconds (an hour to a year)",
            nullptr, pluralCount)
                                  .arg(seconds)
                                  .arg(kShortestCheckInterval)
                                  .arg(kLongestCheckInterval));
    m_schedule.setInterval(seconds);
}

void UpdateEngine::report(EngineEvent event)
{
    const SignalToTheHost emitting;
    emit eventOccurred(event);
    emit updateEvent(eventName(event));
}

void UpdateEngine::reportDownloaded()
{
    if (m_pathTaken)
        report(*m_pathTaken == Installer::Path::Delta ? EngineEvent::DeltaUpdate : EngineEvent::FullUpdate);
    m_pathTaken.reset();
    report(EngineEvent::UpdateDownloaded);
}

void UpdateEngine::reportError(const QString &message, UpdateFailure kind)
{
    m_lastError = message;
    m_lastFailure = kind;
    report(EngineEvent::Error);
}

void UpdateEngine::tellChecking()
{
    const SignalToTheHost emitting;
    emit checkingChanged();
}

QString UpdateEngine::updatedOnQuitKey()
{
    return QStringLiteral("updates/updatedOnQuitTo");
}

QString UpdateEngine::stagedVersion() const
{
    const QString staged = m_installer->stagedVersion();
    return staged.isEmpty() && m_handedOver ? m_handedOver->version : staged;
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

InstallationContext UpdateEngine::installation()
{
    return { m_options.runningVersion, m_options.system, { m_options.channels, rolloutGroup(), m_clock.now() } };
}

QString UpdateEngine::whyNotOurs() const
{
    if (!m_updateManager || *m_updateManager == UpdateManager::None)
        return {};
    return whereUpdatesComeFrom(*m_updateManager, m_options.applicationName);
}

QString UpdateEngine::whyNotInstallable() const
{
    const QString notOurs = whyNotOurs();
    return notOurs.isEmpty() ? m_installer->whyInstallIsRefused() : notOurs;
}
