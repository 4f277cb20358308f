#pragma once

#include <memory>
#include <QObject>
#include <QString>
#include <QUrl>
#include <SolvaneUpdates/solvaneupdates_export.h>

class UpdatePromptDriver;

namespace Solvane {

/*!
 * \brief What the update dialogs show, and the person's answers: the prompt model.
 *
 * The facility drives the prompt through its stages; a user interface reads its properties and
 * calls the answers. The built-in dialogs bind to it; with UpdateFacility::Options::showDialogs
 * off, an application shows it in its own widgets or views instead (see examples/custom-ui).
 * Every property notifies through changed(), except automaticUpdates.
 *
 * An answer that does not fit the stage (installUpdate() while checking, say) does nothing.
 */
class SOLVANE_UPDATES_EXPORT UpdatePrompt : public QObject
{
    Q_OBJECT

    /*! The stage to show. */
    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    /*! The application's name, as the facility was given it. */
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    /*! The running version. */
    Q_PROPERTY(QString runningVersion READ runningVersion CONSTANT)
    /*! The offered version, as it is shown to people. */
    Q_PROPERTY(QString newVersion READ newVersion NOTIFY changed)
    /*! The offered version's release notes: sanitised rich text, or empty. */
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    /*!
     * In UpToDate, CheckFailed and InstallFailed: what happened, in a sentence or two. In
     * UpdateAvailable, where another program (Flatpak, Snap, the system's package manager) keeps this
     * installation up to date: where its updates come from; nothing is downloaded then.
     */
    Q_PROPERTY(QString message READ message NOTIFY changed)
    /*! The offered version is a critical update: it cannot be skipped. */
    Q_PROPERTY(bool critical READ critical NOTIFY changed)
    /*! While downloading: how far, as a fraction from 0 to 1, or -1 while the size is unknown. */
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    /*! While downloading: how far, in words ("3.1 MiB of 24.0 MiB (12 %)"). */
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    /*! openDownloadPage() would open a page. */
    Q_PROPERTY(bool canOpenDownloadPage READ canOpenDownloadPage NOTIFY changed)
    /*! The offered version is installed by hand, from its download page, not by the facility. */
    Q_PROPERTY(bool manualInstall READ manualInstall NOTIFY changed)
    /*!
     * The person's standing answer: new versions are downloaded, verified and installed on quit
     * without asking (a critical one still asks). Kept in the facility's settings.
     */
    Q_PROPERTY(bool automaticUpdates READ automaticUpdates WRITE setAutomaticUpdates NOTIFY automaticUpdatesChanged)
    /*! What installing the offered version downloads, in words ("Download: 38 KB"), or empty. */
    Q_PROPERTY(QString downloadSizeText READ downloadSizeText NOTIFY changed)

public:
    /*! What the prompt shows. */
    enum Stage {
        Hidden, //!< Nothing to show.
        Checking, //!< A check the person asked for is under way; cancel() stops it.
        UpToDate, //!< The check found nothing newer; message() says so.
        UpdateAvailable, //!< A newer version is offered: newVersion(), releaseNotes(), the answers.
        CheckFailed, //!< The check failed; message() says why.
        Downloading, //!< The offered version is downloading: progress(); cancel() stops it.
        Installing, //!< It is downloaded and verified and being put in place; it cannot be stopped.
        InstallFailed, //!< Installing failed and nothing was changed; message() says why.
    };
    Q_ENUM(Stage)

    /*! The facility makes the prompt, and owns it. */
    ~UpdatePrompt() override;

    /*! \see stage */
    Stage stage() const;
    /*! \see applicationName */
    QString applicationName() const;
    /*! \see runningVersion */
    QString runningVersion() const;
    /*! The running version, by the name of earlier releases; kept for their binaries.
        \deprecated Use runningVersion(). */
    [[deprecated("use runningVersion()")]] QString installedVersion() const;
    /*! \see newVersion */
    QString newVersion() const;
    /*! \see releaseNotes */
    QString releaseNotes() const;
    /*! \see message */
    QString message() const;
    /*! \see critical */
    bool critical() const;
    /*! \see progress */
    double progress() const;
    /*! \see progressText */
    QString progressText() const;
    /*! \see canOpenDownloadPage */
    bool canOpenDownloadPage() const;
    /*! \see manualInstall */
    bool manualInstall() const;
    /*! \see automaticUpdates */
    bool automaticUpdates() const;
    /*! \see automaticUpdates */
    void setAutomaticUpdates(bool on);
    /*! The page offered by openDownloadPage(), or an invalid address. */
    QUrl downloadPage() const;
    /*! \see downloadSizeText */
    QString downloadSizeText() const;

    /*!
     * \name The person's answers
     * Each returns whether it fitted the stage and was taken; one that does not fit does nothing
     * but what it says of hiding. Nothing is thrown, and an answer from a thread other than the
     * prompt's is refused (logged, \c false).
     */
    ///@{
    /*! Stops a check or download under way (\c true), and hides the prompt. */
    Q_INVOKABLE bool cancel();
    /*! Skips the offered version: it is not offered again (a critical one cannot be skipped). Hides the prompt. */
    Q_INVOKABLE bool skipThisVersion();
    /*! Hides the offer (\c true where one was shown); the next check offers it again. */
    Q_INVOKABLE bool remindMeLater();
    /*! Downloads, verifies and installs the offered version now, then relaunches. */
    Q_INVOKABLE bool installUpdate();
    /*! Downloads and verifies the offered version now; it replaces this one when the application quits. */
    Q_INVOKABLE bool installOnQuit();
    /*! Closes the prompt (\c true where it was shown): as cancel() while checking or downloading, otherwise only hides
     * it. */
    Q_INVOKABLE bool dismiss();
    /*! Opens the offered download page in the desktop's browser, where one is offered (\c true), and hides the prompt.
     */
    Q_INVOKABLE bool openDownloadPage();
    ///@}

signals:
    /*! Any property but automaticUpdates changed. */
    void changed();
    /*! automaticUpdates changed. */
    void automaticUpdatesChanged();
    /*! \name Answers, for the facility */
    ///@{
    /*! The person cancelled a check or download. */
    void cancelRequested();
    /*! The person skipped the offered version. */
    void skipRequested();
    /*! The person asked to install the offered version now. */
    void installRequested();
    /*! The person asked to install the offered version on quit. */
    void installOnQuitRequested();
    /*! The person asked for the download page. */
    void downloadPageRequested();
    ///@}

private:
    // Made by the facility, for `applicationName` at `runningVersion`, and moved from stage to
    // stage by it alone: through UpdatePromptDriver, never by a user interface.
    UpdatePrompt(const QString &applicationName, const QString &runningVersion, QObject *parent = nullptr);
    friend class ::UpdatePromptDriver;

    // Bytes that installing the offered version will download; below 0 where nothing will be.
    void setDownloadSize(qint64 bytes);
    // Shows a check under way.
    void showChecking();
    // Shows that nothing newer was found, with `message`.
    void showUpToDate(const QString &message);
    // Offers `newVersion` with `releaseNotes`, `critical` or not.
    void showUpdateAvailable(const QString &newVersion, const QString &releaseNotes, bool critical);
    // Offers `newVersion` to install by hand from `downloadPage`, where valid.
    void showManualUpdateAvailable(
        const QString &newVersion, const QString &releaseNotes, bool critical, const QUrl &downloadPage);
    // Tells of `newVersion`, which another program installs: `whereUpdatesComeFrom` says which.
    void showManagedUpdateAvailable(
        const QString &newVersion, const QString &releaseNotes, bool critical, const QString &whereUpdatesComeFrom);
    // Replaces the offered version's notes once they have arrived.
    void setReleaseNotes(const QString &releaseNotes);
    // Shows a failed check, with `message`.
    void showCheckFailed(const QString &message);
    // Shows a download at `received` of `total` bytes (`total` below 1: unknown).
    void showDownloading(qint64 received, qint64 total);
    // Shows the verified release being put in place.
    void showInstalling();
    // Shows a failed install with `message`; `downloadPage`, where valid, is offered instead.
    void showInstallFailed(const QString &message, const QUrl &downloadPage);
    // Shows nothing.
    void hide();
    void setStage(Stage stage);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Solvane
