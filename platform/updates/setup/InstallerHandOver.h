#pragma once

#include "Appcast.h"
#include "CancelToken.h"

#include <functional>
#include <optional>
#include <QCoroTask>
#include <QList>
#include <QUrl>

class QNetworkAccessManager;
class UpdatePromptDriver;
namespace Solvane {
class UpdatePrompt;
}

// Installs a release whose enclosure is an installer (InstallerPackage.h) as the person asked
// ("Install Update"): downloads it into a work folder of the installation (owner-only), checks its
// length and signature as any release's, and opens it so that no one may change, rename or delete
// it; an MSI that installs per machine is refused with its download page, never run. Then it starts
// the waiter (platform/updates/waiter), which inherits that handle and one on this process: once
// the application has quit, it runs the installer silently (msiexec /i … /qn /norestart /l*v, or
// the setup program with the signed item's arguments), records its exit code, and starts the
// application again through its launcher. True once the waiter runs: the application quits then.
// Shows progress and any refusal in the prompt; `cancel` calls the download off.
struct InstallerHandOverRequest
{
    QNetworkAccessManager &network;
    QList<QByteArray> releaseKeys; // base64
    QString installFolder; // the running version's
    AppcastItem item;
    QUrl downloadPage;
    Solvane::UpdatePrompt *prompt;
    bool relaunch = true; // the application again once the installer has run; off for "Install on Quit"
};
QCoro::Task<bool> handOverToInstaller(InstallerHandOverRequest request, CancelToken cancel);

// Ends the waiter that a hand-over without relaunch ("Install on Quit") left waiting for the quit,
// before it has run anything: the newest verified feed no longer offers that release, or the person
// chose another update. False when none waits.
bool callOffWaitingInstaller();

// At start: what came of the installer an earlier run handed over, once. A failure is shown in the
// prompt (what the exit code means, and the release's download page), at once and again over the
// first check's outcome; a success says nothing (the new version runs). Off Windows, nothing.
void showInstallerOutcome(const QString &installFolder, Solvane::UpdatePrompt *prompt);
