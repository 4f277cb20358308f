#pragma once

#include <optional>
#include <QString>
#include <QStringList>

// Whether an MSI installs for this user alone or for every user of the machine. A per-machine
// package makes Windows ask for an administrator's consent (UAC), so it is never run silently.
enum class InstallScope { PerUser, PerMachine };

// What a package says of its scope: its ALLUSERS and MSIINSTALLPERUSER properties, the word count
// of its summary information (bit 8: no elevated rights needed) and its launch conditions.
struct MsiScopeFacts
{
    QString allUsers;
    QString installPerUser;
    std::optional<int> wordCount;
    QStringList launchConditions;
};

// Per machine: ALLUSERS=1; ALLUSERS=2 unless MSIINSTALLPERUSER=1; a word count without bit 8 (or
// none) when ALLUSERS is unset; a launch condition that asks for Privileged or AdminUser.
InstallScope msiInstallScope(const MsiScopeFacts &facts);

// Reads the facts from the package at `path` (Windows' msi.dll, read-only). Empty when it cannot
// be read as an MSI, or off Windows.
std::optional<MsiScopeFacts> readMsiScopeFacts(const QString &path);
