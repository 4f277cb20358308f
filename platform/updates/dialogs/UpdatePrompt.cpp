#include "UpdatePrompt.h"

#include <QLocale>

UpdatePrompt::UpdatePrompt(QString applicationName, QString installedVersion, QObject *parent)
    : QObject(parent)
    , m_applicationName(std::move(applicationName))
    , m_installedVersion(std::move(installedVersion))
{
}

void UpdatePrompt::setStage(Stage stage)
{
    m_stage = stage;
    emit changed();
}

void UpdatePrompt::showChecking()
{
    setStage(Checking);
}

void UpdatePrompt::showUpToDate(const QString &message)
{
    m_message = message;
    setStage(UpToDate);
}

void UpdatePrompt::showUpdateAvailable(const QString &newVersion, const QString &releaseNotes, bool critical)
{
    m_newVersion = newVersion;
    m_releaseNotes = releaseNotes;
    m_critical = critical;
    m_manualInstall = false;
    m_downloadPage = QUrl();
    setStage(UpdateAvailable);
}

void UpdatePrompt::showManualUpdateAvailable(
    const QString &newVersion, const QString &releaseNotes, bool critical, const QUrl &downloadPage)
{
    m_newVersion = newVersion;
    m_releaseNotes = releaseNotes;
    m_critical = critical;
    m_manualInstall = true;
    m_downloadPage = downloadPage;
    setStage(UpdateAvailable);
}

void UpdatePrompt::setReleaseNotes(const QString &releaseNotes)
{
    m_releaseNotes = releaseNotes;
    emit changed();
}

void UpdatePrompt::showCheckFailed(const QString &message)
{
    m_message = message;
    setStage(CheckFailed);
}

void UpdatePrompt::showDownloading(qint64 received, qint64 total)
{
    m_received = received;
    m_total = total;
    setStage(Downloading);
}

void UpdatePrompt::showInstalling()
{
    setStage(Installing);
}

void UpdatePrompt::showInstallFailed(const QString &message, const QUrl &downloadPage)
{
    m_message = message;
    m_downloadPage = downloadPage;
    setStage(InstallFailed);
}

double UpdatePrompt::progress() const
{
    return m_total > 0 ? double(m_received) / double(m_total) : -1.0;
}

QString UpdatePrompt::progressText() const
{
    const auto mebibytes = [](qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1); };
    if (m_total <= 0)
        return QStringLiteral("%1 MiB").arg(mebibytes(m_received));
    return QStringLiteral("%1 MiB of %2 MiB (%3 %)")
        .arg(mebibytes(m_received), mebibytes(m_total))
        .arg(int(100 * m_received / m_total));
}

void UpdatePrompt::openDownloadPage()
{
    // Only while a page is offered: after a failed install, or for a version installed by hand.
    const bool offered = m_stage == InstallFailed || (m_stage == UpdateAvailable && m_manualInstall);
    if (offered && m_downloadPage.isValid())
        emit downloadPageRequested();
    hide();
}

void UpdatePrompt::hide()
{
    setStage(Hidden);
}

void UpdatePrompt::cancel()
{
    if (m_stage == Checking || m_stage == Downloading)
        emit cancelRequested();
    hide();
}

void UpdatePrompt::skipThisVersion()
{
    if (m_stage == UpdateAvailable && !m_critical)
        emit skipRequested();
    hide();
}

void UpdatePrompt::remindMeLater()
{
    hide();
}

void UpdatePrompt::installUpdate()
{
    // The facility moves on to the download, or says why it cannot.
    if (m_stage == UpdateAvailable && !m_manualInstall)
        emit installRequested();
}

void UpdatePrompt::installOnQuit()
{
    if (m_stage == UpdateAvailable && !m_manualInstall)
        emit installOnQuitRequested();
}

void UpdatePrompt::setAutomaticUpdates(bool on)
{
    if (on == m_automaticUpdates)
        return;
    m_automaticUpdates = on;
    emit automaticUpdatesChanged();
}

void UpdatePrompt::dismiss()
{
    if (m_stage == Checking || m_stage == Downloading)
        emit cancelRequested();
    // An install past its download runs to its end; closing the window only hides it.
    hide();
}

QString UpdatePrompt::downloadSizeText() const
{
    if (m_downloadSize < 0)
        return {};
    return QStringLiteral("Download: %1")
        .arg(QLocale(QLocale::English, QLocale::UnitedStates).formattedDataSize(m_downloadSize, 0));
}

void UpdatePrompt::setDownloadSize(qint64 bytes)
{
    m_downloadSize = bytes;
    emit changed();
}
