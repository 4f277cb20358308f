/*
 * Forwards each call straight to one Solvane::UpdatePrompt and keeps no state but the pointer, so
 * the stage lives in the prompt and drivers on the same prompt are interchangeable.
 */
#pragma once

#include <SolvaneUpdates/UpdatePrompt.h>

// The facility's hold on its prompt: it makes the prompt and moves it from stage to stage, which
// the public API leaves to the facility alone.
class UpdatePromptDriver
{
public:
    static Solvane::UpdatePrompt *make(
        const QString &applicationName, const QString &runningVersion, QObject *parent = nullptr)
    {
        // Qt deletes the prompt with its parent; with the default null parent the caller must
        // delete it.
        return new Solvane::UpdatePrompt(applicationName, runningVersion, parent);
    }

    // Borrows the prompt, which must be non-null and outlive this driver.
    explicit UpdatePromptDriver(Solvane::UpdatePrompt *prompt)
        : m_prompt(prompt)
    {
    }

    // UpdateEngine sets this before showing an offer, passing -1 for manual or managed updates and
    // unsigned builds.
    void setDownloadSize(qint64 bytes) { m_prompt->setDownloadSize(bytes); }
    void showChecking() { m_prompt->showChecking(); }
    void showUpToDate(const QString &message) { m_prompt->showUpToDate(message); }
    void showUpdateAvailable(const QString &newVersion, const QString &releaseNotes, bool critical)
    {
        m_prompt->showUpdateAvailable(newVersion, releaseNotes, critical);
    }
    void showManualUpdateAvailable(
        const QString &newVersion, const QString &releaseNotes, bool critical, const QUrl &downloadPage)
    {
        m_prompt->showManualUpdateAvailable(newVersion, releaseNotes, critical, downloadPage);
    }
    void showManagedUpdateAvailable(
        const QString &newVersion, const QString &releaseNotes, bool critical, const QString &whereUpdatesComeFrom)
    {
        m_prompt->showManagedUpdateAvailable(newVersion, releaseNotes, critical, whereUpdatesComeFrom);
    }
    // Lets linked notes arrive late: UpdateEngine shows the offer with empty notes first, then
    // fills them in.
    void setReleaseNotes(const QString &releaseNotes) { m_prompt->setReleaseNotes(releaseNotes); }
    void showCheckFailed(const QString &message) { m_prompt->showCheckFailed(message); }
    void showDownloading(qint64 received, qint64 total) { m_prompt->showDownloading(received, total); }
    void showInstalling() { m_prompt->showInstalling(); }
    // UpdateEngine passes an empty downloadPage once a download has begun, since the failure may
    // mean a forged release.
    void showInstallFailed(const QString &message, const QUrl &downloadPage)
    {
        m_prompt->showInstallFailed(message, downloadPage);
    }
    void hide() { m_prompt->hide(); }

private:
    Solvane::UpdatePrompt *m_prompt;
};
