#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The file at the top of the application's own folder that marks it as the application's, and
// says what it holds. A folder without it (a system package, a shared prefix) is never replaced.
struct InstallManifest
{
    static constexpr const char *kFileName = "solvane-manifest.json";
    // More than a manifest of names ever needs: what is read of one, and no more.
    static constexpr qint64 kLargestSize = 1024 * 1024;

    QString name;
    QString version;
    QString executable; // relative to the folder
    QStringList files;

    // Throws UpdateException when the folder has no readable manifest.
    static InstallManifest readFrom(const QString &folder);
    // The manifest `json` says, read from `where` (a folder or an archive, as the errors name it).
    // Throws UpdateException when it is not JSON, lacks a name, version or program, or names its
    // program outside the folder.
    static InstallManifest parse(const QByteArray &json, const QString &where);
};
