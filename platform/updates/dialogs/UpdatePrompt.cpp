/*
 * Keeps the stage of an update, the texts and numbers that go with it, and turns the person's
 * answers into signals. The show methods store what a stage needs and then go through setStage,
 * whose changed signal makes readers fetch the values again. An answer first checks its thread and
 * then whether the current stage allows it, and its result tells the caller whether it applied.
 * Most answers end by hiding the prompt, but the two install answers leave the stage for whoever
 * handles their signal to change.
 */
#include "SignalToTheHost.h"
#include "UpdateLogging.h"

#include <QLocale>
#include <QThread>
#include <SolvaneUpdates/UpdatePrompt.h>

namespace Solvane {

namespace {

// The prompt is the application thread's, as the facility is: an answer from another thread is
// refused, not raced with the facility's own work.
bool isOnItsThread(const QObject *prompt, const char *call)
{
    // A QObject's thread is the one it was created on or last moved to, so the comparison needs no
    // stored thread id.
    if (QThread::currentThread() == prompt->thread())
        return true;
    qCWarning(lcUpdatesDialogs, "UpdatePrompt::%s was called from a thread other than the application's and is ignored",
        call);
    return false;
}

} // namespace

// Fields outlive the stage they were set for: a show method overwrites only those it names, so a
// getter can return a value from an earlier stage.
struct UpdatePrompt::Private
{
    Stage stage = Hidden;
    QString applicationName;
    QString runningVersion;
    QString newVersion;
    QString releaseNotes;
    QString message;
    bool critical = false;
    qint64 received = 0;
    // Zero or less means the length is unknown.
    qint64 total = -1;
    QUrl downloadPage;
    // Below zero means there is no size to state, while zero is a size and gives a text.
    qint64 downloadSize = -1;
    bool manualInstall = false;
    bool automaticUpdates = false;
};

UpdatePrompt::UpdatePrompt(const QString &applicationName, const QString &runningVersion, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->applicationName = applicationName;
    d->runningVersion = runningVersion;
}

UpdatePrompt::~UpdatePrompt() = default;

UpdatePrompt::Stage UpdatePrompt::stage() const
{
    return d->stage;
}

QString UpdatePrompt::applicationName() const
{
    return d->applicationName;
}

QString UpdatePrompt::runningVersion() const
{
    return d->runningVersion;
}

QString UpdatePrompt::installedVersion() const
{
    return d->runningVersion;
}

QString UpdatePrompt::newVersion() const
{
    return d->newVersion;
}

QString UpdatePrompt::releaseNotes() const
{
    return d->releaseNotes;
}

QString UpdatePrompt::message() const
{
    return d->message;
}

bool UpdatePrompt::critical() const
{
    return d->critical;
}

// Looks at the address alone; openDownloadPage also requires a stage that offers it.
bool UpdatePrompt::canOpenDownloadPage() const
{
    return d->downloadPage.isValid();
}

bool UpdatePrompt::manualInstall() const
{
    return d->manualInstall;
}

bool UpdatePrompt::automaticUpdates() const
{
    return d->automaticUpdates;
}

QUrl UpdatePrompt::downloadPage() const
{
    return d->downloadPage;
}

// Emits even when the stage stays the same, which repeated showDownloading calls rely on to report
// progress. Fields must be stored before this call, since directly connected slots read them
// during the emission.
void UpdatePrompt::setStage(Stage stage)
{
    d->stage = stage;
    const SignalToTheHost emitting;
    emit changed();
}

void UpdatePrompt::showChecking()
{
    setStage(Checking);
}

void UpdatePrompt::showUpToDate(const QString &message)
{
    d->message = message;
    setStage(UpToDate);
}

void UpdatePrompt::showUpdateAvailable(const QString &newVersion, const QString &releaseNotes, bool critical)
{
    d->newVersion = newVersion;
    d->releaseNotes = releaseNotes;
    d->critical = critical;
    d->manualInstall = false;
    // Drops the page and message an earlier failure or manual offer may have left, so that they do
    // not appear beside this offer.
    d->downloadPage = QUrl();
    d->message.clear();
    setStage(UpdateAvailable);
}

void UpdatePrompt::showManualUpdateAvailable(
    const QString &newVersion, const QString &releaseNotes, bool critical, const QUrl &downloadPage)
{
    d->newVersion = newVersion;
    d->releaseNotes = releaseNotes;
    d->critical = critical;
    d->manualInstall = true;
    d->downloadPage = downloadPage;
    d->message.clear();
    setStage(UpdateAvailable);
}

void UpdatePrompt::showManagedUpdateAvailable(
    const QString &newVersion, const QString &releaseNotes, bool critical, const QString &whereUpdatesComeFrom)
{
    d->newVersion = newVersion;
    d->releaseNotes = releaseNotes;
    d->critical = critical;
    // Counts as a manual install without a page, so installUpdate, installOnQuit and
    // openDownloadPage all return false and the message alone says where the version comes from.
    d->manualInstall = true;
    d->downloadPage = QUrl();
    d->message = whereUpdatesComeFrom;
    setStage(UpdateAvailable);
}

// Replaces the notes of an offer already on show, leaving its stage and other fields as they are.
void UpdatePrompt::setReleaseNotes(const QString &releaseNotes)
{
    d->releaseNotes = releaseNotes;
    const SignalToTheHost emitting;
    emit changed();
}

void UpdatePrompt::showCheckFailed(const QString &message)
{
    d->message = message;
    setStage(CheckFailed);
}

void UpdatePrompt::showDownloading(qint64 received, qint64 total)
{
    d->received = received;
    d->total = total;
    setStage(Downloading);
}

void UpdatePrompt::showInstalling()
{
    setStage(Installing);
}

void UpdatePrompt::showInstallFailed(const QString &message, const QUrl &downloadPage)
{
    d->message = message;
    d->downloadPage = downloadPage;
    setStage(InstallFailed);
}

double UpdatePrompt::progress() const
{
    // The test also prevents a division by zero. 50 of 200 bytes gives 0.25; a total of 0 or -1
    // gives -1.
    return d->total > 0 ? double(d->received) / double(d->total) : -1.0;
}

QString UpdatePrompt::progressText() const
{
    const QLocale locale;
    const auto mebibytes = [&locale](qint64 bytes) { return locale.toString(double(bytes) / (1024 * 1024), 'f', 1); };
    // With no known total, only the received amount is stated. Otherwise 1572864 of 6291456 bytes
    // reads as 1.5 MiB of 6.0 MiB (25 %). The percentage multiplies before its integer division,
    // which would otherwise give 0 until the end, and it rounds down: 2 of 3 bytes is 66.
    if (d->total <= 0)
        return tr("%1 MiB").arg(mebibytes(d->received));
    //: Received and total mebibytes of a download, and the percentage received
    return tr("%1 MiB of %2 MiB (%3 %)")
        .arg(mebibytes(d->received), mebibytes(d->total), locale.toString(int(100 * d->received / d->total)));
}

bool UpdatePrompt::openDownloadPage()
{
    if (!isOnItsThread(this, "openDownloadPage"))
        return false;
    // Only while a page is offered: after a failed install, or for a version installed by hand.
    const bool offered
        = (d->stage == InstallFailed || (d->stage == UpdateAvailable && d->manualInstall)) && d->downloadPage.isValid();
    if (offered) {
        const SignalToTheHost emitting;
        emit downloadPageRequested();
    }
    hide();
    return offered;
}

void UpdatePrompt::hide()
{
    setStage(Hidden);
}

bool UpdatePrompt::cancel()
{
    if (!isOnItsThread(this, "cancel"))
        return false;
    // Taken before hide(), which overwrites the stage the result depends on.
    const bool underWay = d->stage == Checking || d->stage == Downloading;
    if (underWay) {
        const SignalToTheHost emitting;
        emit cancelRequested();
    }
    hide();
    return underWay;
}

bool UpdatePrompt::skipThisVersion()
{
    if (!isOnItsThread(this, "skipThisVersion"))
        return false;
    // A critical version cannot be skipped: the prompt still hides, but no signal goes out and the
    // result is false.
    const bool skippable = d->stage == UpdateAvailable && !d->critical;
    if (skippable) {
        const SignalToTheHost emitting;
        emit skipRequested();
    }
    hide();
    return skippable;
}

// Emits no signal of its own; listeners see only the change to Hidden.
bool UpdatePrompt::remindMeLater()
{
    if (!isOnItsThread(this, "remindMeLater"))
        return false;
    const bool offered = d->stage == UpdateAvailable;
    hide();
    return offered;
}

bool UpdatePrompt::installUpdate()
{
    if (!isOnItsThread(this, "installUpdate"))
        return false;
    // The facility moves on to the download, or says why it cannot.
    if (d->stage != UpdateAvailable || d->manualInstall)
        return false;
    const SignalToTheHost emitting;
    // True means the request was emitted, not that an install has succeeded.
    emit installRequested();
    return true;
}

bool UpdatePrompt::installOnQuit()
{
    if (!isOnItsThread(this, "installOnQuit"))
        return false;
    if (d->stage != UpdateAvailable || d->manualInstall)
        return false;
    const SignalToTheHost emitting;
    emit installOnQuitRequested();
    return true;
}

void UpdatePrompt::setAutomaticUpdates(bool on)
{
    if (!isOnItsThread(this, "setAutomaticUpdates"))
        return;
    // An unchanged value emits nothing, so a control bound both ways does not set off another
    // round.
    if (on == d->automaticUpdates)
        return;
    d->automaticUpdates = on;
    const SignalToTheHost emitting;
    emit automaticUpdatesChanged();
}

// Requests cancellation in the same stages as cancel(), but the result says whether anything was
// showing: for UpToDate this returns true and cancel() false.
bool UpdatePrompt::dismiss()
{
    if (!isOnItsThread(this, "dismiss"))
        return false;
    const bool shown = d->stage != Hidden;
    if (d->stage == Checking || d->stage == Downloading) {
        const SignalToTheHost emitting;
        emit cancelRequested();
    }
    // An install past its download runs to its end; closing the window only hides it.
    hide();
    return shown;
}

QString UpdatePrompt::downloadSizeText() const
{
    if (d->downloadSize < 0)
        return {};
    //: The size of what installing the update downloads, such as "12 MB"
    return tr("Download: %1").arg(QLocale().formattedDataSize(d->downloadSize, 0));
}

// The show methods leave the size alone, so it holds until the next call here.
void UpdatePrompt::setDownloadSize(qint64 bytes)
{
    d->downloadSize = bytes;
    const SignalToTheHost emitting;
    emit changed();
}

} // namespace Solvane
