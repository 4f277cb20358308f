#include "InstallerHandOver.h"
#include "UpdatePromptDriver.h"

#include <QCoreApplication>

// Installers are Windows' own: elsewhere an item that brings one is refused with its page.
QCoro::Task<bool> handOverToInstaller(InstallerHandOverRequest request, CancelToken)
{
    UpdatePromptDriver(request.prompt)
        .showInstallFailed(QCoreApplication::translate("UpdateInstall",
                               "The update is a Windows installer, which this system cannot run; it was not installed"),
            request.downloadPage);
    co_return false;
}

bool callOffWaitingInstaller()
{
    return false;
}

void showInstallerOutcome(const QString &, Solvane::UpdatePrompt *)
{
}
