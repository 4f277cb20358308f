/*
 * Decides from a package's facts whether it installs per user, answering per machine wherever they
 * don't clearly say otherwise.
 */
#include "MsiScope.h"

#include <QRegularExpression>

InstallScope msiInstallScope(const MsiScopeFacts &facts)
{
    // Whole words only, in any role: "NOT Privileged" matches too.
    static const QRegularExpression needsRights(QStringLiteral("\\b(Privileged|AdminUser)\\b"));
    for (const QString &condition : facts.launchConditions) {
        if (needsRights.match(condition).hasMatch())
            return InstallScope::PerMachine;
    }
    const QString allUsers = facts.allUsers.trimmed();
    if (allUsers == u"1")
        return InstallScope::PerMachine;
    if (allUsers == u"2")
        return facts.installPerUser.trimmed() == u"1" ? InstallScope::PerUser : InstallScope::PerMachine;
    if (!allUsers.isEmpty())
        return InstallScope::PerMachine; // a value Windows Installer reads as 1
    constexpr int kNoElevation = 8;
    // A word count of 10 has bit 8 set, so per user; 2 or none gives per machine.
    return facts.wordCount && (*facts.wordCount & kNoElevation) ? InstallScope::PerUser : InstallScope::PerMachine;
}
