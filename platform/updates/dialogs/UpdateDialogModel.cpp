/*
 * Turns the state of an UpdatePrompt into what a dialog shows: its texts, its progress, and which
 * choices it offers. Nothing derived is stored; the getters read the prompt afresh, and the
 * changed signal tells a view to read them again after the prompt changed, was replaced, or the
 * language switched. Without a prompt, every offer is false. The stage decides most answers,
 * refined by whether the update is critical or must be installed by hand.
 */
#include "UpdateDialogModel.h"

#include <QCoreApplication>
#include <QEvent>
#include <SolvaneUpdates/UpdatePrompt.h>

UpdateDialogModel::UpdateDialogModel(QObject *parent)
    : QObject(parent)
{
    // Texts follow a translation the application installs or removes while the dialog is up.
    QCoreApplication::instance()->installEventFilter(this);
}

void UpdateDialogModel::setPrompt(UpdatePrompt *prompt)
{
    if (m_prompt == prompt)
        return;
    // The old prompt has to be let go first, or its changes would go on refreshing a dialog that
    // shows another one.
    disconnect(m_promptConnection);
    m_prompt = prompt;
    if (m_prompt)
        m_promptConnection = connect(m_prompt, &UpdatePrompt::changed, this, &UpdateDialogModel::changed);
    emit promptChanged();
    emit changed();
}

bool UpdateDialogModel::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees events on their way to other objects too. A language
    // change can also be sent to each window, so testing for the application itself gives one
    // refresh per change.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
        emit changed();
    return QObject::eventFilter(watched, event);
}

bool UpdateDialogModel::offersAnUpdate() const
{
    // The offers below rely on this null test: once it has returned true, they use m_prompt
    // without testing it again.
    return m_prompt && m_prompt->stage() == UpdatePrompt::UpdateAvailable;
}

QString UpdateDialogModel::title() const
{
    return tr("Software Update");
}

QString UpdateDialogModel::headline() const
{
    if (!m_prompt)
        return {};
    switch (m_prompt->stage()) {
    case UpdatePrompt::Checking:
        return tr("Checking for updates…");
    case UpdatePrompt::UpToDate:
        return tr("You're up to date!");
    case UpdatePrompt::UpdateAvailable:
        return tr("A new version of %1 is available").arg(m_prompt->applicationName());
    case UpdatePrompt::CheckFailed:
        return tr("Update check failed");
    case UpdatePrompt::Downloading:
        return tr("Downloading update…");
    case UpdatePrompt::Installing:
        return tr("Installing update…");
    case UpdatePrompt::InstallFailed:
        return tr("The update could not be installed");
    // Listed rather than left to a default, so that a compiler can warn when a stage is added and
    // has no headline.
    case UpdatePrompt::Hidden:
        break;
    }
    return {};
}

QString UpdateDialogModel::message() const
{
    if (!m_prompt)
        return {};
    switch (m_prompt->stage()) {
    case UpdatePrompt::UpdateAvailable: {
        // The three values are filled in by one arg call, so a "%2" inside an application name is
        // not replaced in its turn. The sentences that follow are optional and keep this order:
        // critical, size, how to install by hand.
        QStringList sentences { tr("%1 %2 is available; you have %3.")
                                    .arg(m_prompt->applicationName(), m_prompt->newVersion(),
                                        m_prompt->runningVersion()) };
        if (m_prompt->critical())
            sentences << tr("This is a critical update.");
        //: The download's size, as a sentence of its own ("Download: 23 MB.")
        if (!m_prompt->downloadSizeText().isEmpty())
            sentences << tr("%1.").arg(m_prompt->downloadSizeText());
        // Another program's to install: where it comes from, in place of the publisher's page.
        if (m_prompt->manualInstall() && !m_prompt->message().isEmpty())
            sentences << m_prompt->message();
        else if (m_prompt->manualInstall())
            sentences << (m_prompt->canOpenDownloadPage() ? tr("Install it by hand from its download page.")
                                                          : tr("Install it by hand from the publisher's site."));
        return sentences.join(QLatin1Char(' '));
    }
    case UpdatePrompt::Downloading:
        return m_prompt->progressText();
    case UpdatePrompt::Checking:
    case UpdatePrompt::Installing:
    case UpdatePrompt::Hidden:
        return {};
    case UpdatePrompt::UpToDate:
    case UpdatePrompt::CheckFailed:
    case UpdatePrompt::InstallFailed:
        break;
    }
    // For these three stages the prompt's own message is the whole text, such as the reason for a
    // failure.
    return m_prompt->message();
}

QString UpdateDialogModel::releaseNotes() const
{
    if (!m_prompt || m_prompt->releaseNotes().isEmpty())
        return tr("No release notes.");
    return m_prompt->releaseNotes();
}

double UpdateDialogModel::progress() const
{
    // Outside a download the value is -1. While checking or installing, showsProgress is true all
    // the same, so a view must cope with progress that has no value.
    return m_prompt && m_prompt->stage() == UpdatePrompt::Downloading ? m_prompt->progress() : -1;
}

bool UpdateDialogModel::showsProgress() const
{
    if (!m_prompt)
        return false;
    const UpdatePrompt::Stage stage = m_prompt->stage();
    return stage == UpdatePrompt::Checking || stage == UpdatePrompt::Downloading || stage == UpdatePrompt::Installing;
}

bool UpdateDialogModel::showsReleaseNotes() const
{
    return offersAnUpdate();
}

bool UpdateDialogModel::asksSomething() const
{
    return m_prompt && asksSomething(m_prompt->stage());
}

// Takes the stage as a number and needs no model, so a caller that holds only a stage gets the
// same answer as the member function above.
bool UpdateDialogModel::asksSomething(int stage)
{
    return stage == UpdatePrompt::UpdateAvailable;
}

QString UpdateDialogModel::automaticUpdatesLabel() const
{
    return tr("Automatically download and install updates");
}

bool UpdateDialogModel::offersAutomaticUpdates() const
{
    return offersAnUpdate() && !m_prompt->manualInstall();
}

QString UpdateDialogModel::skipLabel() const
{
    return tr("Skip This Version");
}

bool UpdateDialogModel::offersSkip() const
{
    // A critical update can be put off but not skipped: offersLater has no such condition.
    return offersAnUpdate() && !m_prompt->critical();
}

QString UpdateDialogModel::laterLabel() const
{
    return tr("Remind Me Later");
}

bool UpdateDialogModel::offersLater() const
{
    return offersAnUpdate();
}

QString UpdateDialogModel::installOnQuitLabel() const
{
    return tr("Install on Quit");
}

bool UpdateDialogModel::offersInstallOnQuit() const
{
    return offersAnUpdate() && !m_prompt->manualInstall();
}

QString UpdateDialogModel::installLabel() const
{
    return tr("Install Update");
}

// Has the same condition as automatic updates and install on quit. During an offer,
// offersDownloadPage demands the opposite, so the install button and the page button do not appear
// together.
bool UpdateDialogModel::offersInstall() const
{
    return offersAnUpdate() && !m_prompt->manualInstall();
}

QString UpdateDialogModel::cancelLabel() const
{
    return tr("Cancel");
}

bool UpdateDialogModel::offersCancel() const
{
    // Installing is left out: progress is shown then, but neither Cancel nor OK is offered.
    return m_prompt && (m_prompt->stage() == UpdatePrompt::Checking || m_prompt->stage() == UpdatePrompt::Downloading);
}

QString UpdateDialogModel::downloadPageLabel() const
{
    return tr("Open Download Page");
}

bool UpdateDialogModel::offersDownloadPage() const
{
    if (!m_prompt || !m_prompt->canOpenDownloadPage())
        return false;
    // The page serves two cases: as a way out after a failed install, next to OK, and as the main
    // action when the update must be installed by hand.
    return m_prompt->stage() == UpdatePrompt::InstallFailed || (offersAnUpdate() && m_prompt->manualInstall());
}

bool UpdateDialogModel::downloadPageIsDefault() const
{
    // True only in the second of those cases; after a failed install the page is offered without
    // being the default.
    return offersDownloadPage() && offersAnUpdate();
}

QString UpdateDialogModel::okLabel() const
{
    return tr("OK");
}

bool UpdateDialogModel::offersOk() const
{
    if (!m_prompt)
        return false;
    const UpdatePrompt::Stage stage = m_prompt->stage();
    // These are the stages that only report an outcome, so acknowledging it is enough.
    return stage == UpdatePrompt::UpToDate || stage == UpdatePrompt::CheckFailed
        || stage == UpdatePrompt::InstallFailed;
}

// Escape postpones an offer, as Remind Me Later does, and does not skip the version. In the other
// stages the prompt receives a dismissal, even where no Cancel or OK is shown.
void UpdateDialogModel::pressEscape()
{
    if (!m_prompt)
        return;
    // The answer's fit to the stage is the prompt's to judge; a key has nothing to report.
    if (offersAnUpdate())
        (void)m_prompt->remindMeLater();
    else
        (void)m_prompt->dismiss();
}
