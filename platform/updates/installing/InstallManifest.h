#pragma once

#include <QString>
#include <QStringList>

// The file at the top of the application's own folder that marks it as the application's, and
// says what it holds. A folder without it (a system package, a shared prefix) is never replaced.
struct InstallManifest
{
    static constexpr const char *kFileName = "solvane-manifest.json";

    QString name;
    QString version;
    QString executable; // relative to the folder
    QStringList files;

    // Throws UpdateError when the folder has no readable manifest.
    static InstallManifest readFrom(const QString &folder);
};
