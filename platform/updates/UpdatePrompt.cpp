/*
 * Holds the state of the update dialogs and turns the person's answers into request signals. The
 * show methods store their values first and set the stage last, so a binding woken by changed()
 * finds both in step. An answer emits its request while the old stage still stands, then hides the
 * prompt.
 */
#include "UpdatePrompt.h"

UpdatePrompt::UpdatePrompt(QString applicationName, QString installedVersion, QObject *parent)
    : QObject(parent)
    , m_applicationName(std::move(applicationName))
    , m_installedVersion(std::move(installedVersion))
{
}

// Emits even when the stage stays the same, because the message or version may be new.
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

void UpdatePrompt::hide()
{
    setStage(Hidden);
}

void UpdatePrompt::cancel()
{
    if (m_stage == Checking)
        emit cancelRequested();
    hide();
}

void UpdatePrompt::skipThisVersion()
{
    // A critical update cannot be skipped: the prompt closes, but no request goes out.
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
    if (m_stage == UpdateAvailable)
        emit installRequested();
    hide();
}

void UpdatePrompt::dismiss()
{
    if (m_stage == Checking)
        emit cancelRequested();
    hide();
}
