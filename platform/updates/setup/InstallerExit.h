#pragma once

#include <QString>

// What an installer's exit code means, as Windows Installer's codes say it (a setup program made
// with the usual tools answers with the same ones): 0, 3010 (a restart finishes it) and 1641 (the
// installer restarts Windows) succeed; any other code is a failure with its name.
struct InstallerExit
{
    bool succeeded = false;
    bool restartNeeded = false;
    // For a person: what the code means ("it was cancelled"), with the code itself.
    QString meaning;
};

InstallerExit describeInstallerExit(quint32 code);
