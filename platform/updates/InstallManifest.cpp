/*
 * Loads a folder's JSON manifest into an InstallManifest. A file that cannot be opened or parsed,
 * or that lacks a name, version or executable, ends in an UpdateError.
 */
#include "InstallManifest.h"

#include "UpdateError.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

InstallManifest InstallManifest::readFrom(const QString &folder)
{
    QFile file(QDir(folder).filePath(QLatin1String(kFileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("%1 has no %2, so it is not a folder this application installed")
                              .arg(QDir::toNativeSeparators(folder), QLatin1String(kFileName)));
    QJsonParseError error;
    // Reads at most 1 MiB, so the file's size cannot run up memory.
    const QJsonObject json = QJsonDocument::fromJson(file.read(1024 * 1024), &error).object();
    InstallManifest manifest { json.value(QLatin1String("name")).toString(),
        json.value(QLatin1String("version")).toString(), json.value(QLatin1String("executable")).toString(), {} };
    for (const QJsonValue &value : json.value(QLatin1String("files")).toArray())
        manifest.files.append(value.toString());
    // A failed parse gives an empty object, so the fields above come out empty and are refused
    // here. An empty files list is accepted.
    if (error.error != QJsonParseError::NoError || manifest.name.isEmpty() || manifest.version.isEmpty()
        || manifest.executable.isEmpty())
        throw UpdateError(QStringLiteral("The manifest in %1 is not readable").arg(QDir::toNativeSeparators(folder)));
    return manifest;
}
