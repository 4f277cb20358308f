#pragma once

#include "Appcast.h"

#include <QString>
#include <QStringList>

// A release whose enclosure is a Windows installer rather than the application's archive: an MSI,
// which msiexec installs, or a setup program, which installs itself. Either is verified as any
// release and run after the application quits (InstallerHandOver).
enum class InstallerKind { None, Msi, SetupProgram };

// By the enclosure's type, else by its file name (.msi, .exe).
InstallerKind installerKindOf(const AppcastItem &item);

// The arguments a setup program is run with: those the signed item gives (installerArguments,
// separated by blanks), and nothing else.
QStringList installerArgumentsOf(const AppcastItem &item);

// Why the item's installer may not run here, in words for the person; empty when it may. An MSI's
// arguments are msiexec's own (the item may give none), and an argument holds no quote or control
// character (each is passed whole, never through a shell).
QString whyInstallerItemIsRefused(const AppcastItem &item);

// Whether the item says its package installs for every user (installScope="perMachine"): Windows
// would ask for an administrator's consent, so it is never run silently.
bool itemSaysPerMachine(const AppcastItem &item);
