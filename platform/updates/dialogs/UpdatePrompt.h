#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

// What the facility's dialogs show, and the person's answers. The dialogs bind to it; the
// facility drives it.
class UpdatePrompt : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The update facility owns the prompt")

    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    Q_PROPERTY(QString installedVersion READ installedVersion CONSTANT)
    Q_PROPERTY(QString newVersion READ newVersion NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool critical READ critical NOTIFY changed)
    // While downloading: how far, as a fraction (-1 while unknown) and in words.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(bool canOpenDownloadPage READ canOpenDownloadPage NOTIFY changed)
    // The offered version is installed by hand, from its download page, not by the facility.
    Q_PROPERTY(bool manualInstall READ manualInstall NOTIFY changed)
    // The person's standing answer: new versions are downloaded, verified and installed on quit
    // without asking (a critical one still asks).
    Q_PROPERTY(bool automaticUpdates READ automaticUpdates WRITE setAutomaticUpdates NOTIFY automaticUpdatesChanged)
    // What installing the offered version downloads, in words ("Download: 38 KB"), or empty.
    Q_PROPERTY(QString downloadSizeText READ downloadSizeText NOTIFY changed)

public:
    enum Stage { Hidden, Checking, UpToDate, UpdateAvailable, CheckFailed, Downloading, Installing, InstallFailed };
    Q_ENUM(Stage)

    UpdatePrompt(QString applicationName, QString installedVersion, QObject *parent = nullptr);

    Stage stage() const { return m_stage; }
    QString applicationName() const { return m_applicationName; }
    QString installedVersion() const { return m_installedVersion; }
    QString newVersion() const { return m_newVersion; }
    QString releaseNotes() const { return m_releaseNotes; }
    QString message() const { return m_message; }
    bool critical() const { return m_critical; }
    double progress() const;
    QString progressText() const;
    bool canOpenDownloadPage() const { return m_downloadPage.isValid(); }
    bool manualInstall() const { return m_manualInstall; }
    bool automaticUpdates() const { return m_automaticUpdates; }
    void setAutomaticUpdates(bool on);
    QUrl downloadPage() const { return m_downloadPage; }
    QString downloadSizeText() const;
    // Bytes that installing the offered version will download; below 0 where nothing will be.
    void setDownloadSize(qint64 bytes);

    void showChecking();
    void showUpToDate(const QString &message);
    void showUpdateAvailable(const QString &newVersion, const QString &releaseNotes, bool critical);
    // An offer to install by hand: downloadPage, where valid, is where.
    void showManualUpdateAvailable(
        const QString &newVersion, const QString &releaseNotes, bool critical, const QUrl &downloadPage);
    void setReleaseNotes(const QString &releaseNotes);
    void showCheckFailed(const QString &message);
    void showDownloading(qint64 received, qint64 total);
    void showInstalling();
    // downloadPage, where valid, is offered instead.
    void showInstallFailed(const QString &message, const QUrl &downloadPage);
    void hide();

    // The person's answers.
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void skipThisVersion();
    Q_INVOKABLE void remindMeLater();
    Q_INVOKABLE void installUpdate();
    // Downloads and verifies the offered version now; it replaces this one when the application quits.
    Q_INVOKABLE void installOnQuit();
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void openDownloadPage();

signals:
    void changed();
    void cancelRequested();
    void skipRequested();
    void installRequested();
    void installOnQuitRequested();
    void automaticUpdatesChanged();
    void downloadPageRequested();

private:
    void setStage(Stage stage);

    Stage m_stage = Hidden;
    QString m_applicationName;
    QString m_installedVersion;
    QString m_newVersion;
    QString m_releaseNotes;
    QString m_message;
    bool m_critical = false;
    qint64 m_received = 0;
    qint64 m_total = -1;
    QUrl m_downloadPage;
    qint64 m_downloadSize = -1;
    bool m_manualInstall = false;
    bool m_automaticUpdates = false;
};
