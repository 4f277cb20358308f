/*
 * Turns the JSON manifest at the top of a folder into an InstallManifest, or throws
 * UpdateException. Reading from a folder first rules out links and irregular files, then passes at
 * most kLargestSize bytes to the parser, which does the checks on content. No state is kept
 * between calls.
 */
#include "InstallManifest.h"

#include "UpdateException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

InstallManifest InstallManifest::readFrom(const QString &folder)
{
    QFile file(QDir(folder).filePath(QLatin1String(kFileName)));
    // Only a regular file in the folder itself counts: a link could make the manifest say
    // whatever some file elsewhere says.
    const QFileInfo info(file.fileName());
    // isSymLink() is asked first because exists() follows links and is false for a dangling one. A
    // missing file passes here and is reported by the failed open below.
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        throw UpdateException(QCoreApplication::translate(
            "UpdateInstall", "The manifest in %1 is a link or not a regular file, so it is not trusted")
                                  .arg(QDir::toNativeSeparators(folder)));
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateException(QCoreApplication::translate(
            "UpdateInstall", "%1 has no %2, so it is not a folder this application installed")
                                  .arg(QDir::toNativeSeparators(folder), QLatin1String(kFileName)));
    // A longer file is cut at 1 MiB, which normally leaves incomplete JSON that parse() refuses.
    return parse(file.read(kLargestSize), QDir::toNativeSeparators(folder));
}

InstallManifest InstallManifest::parse(const QByteArray &json, const QString &where)
{
    QJsonParseError error;
    // Broken JSON gives an empty object, so the fields below come out empty and the path check
    // passes; the error is thrown at the end.
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    InstallManifest manifest { object.value(QLatin1String("name")).toString(),
        object.value(QLatin1String("version")).toString(), object.value(QLatin1String("executable")).toString(), {} };
    for (const QJsonValue &value : object.value(QLatin1String("files")).toArray())
        manifest.files.append(value.toString());
    // The program is named by a plain path inside the folder: no absolute path, no "..".
    if (QDir::isAbsolutePath(manifest.executable)
        || manifest.executable.split(QLatin1Char('/')).contains(QLatin1String("..")))
        throw UpdateException(QCoreApplication::translate(
            "UpdateInstall", "The manifest in %1 names its program outside the folder, at %2")
                                  .arg(where, manifest.executable));
    // A value that is missing or not a string has become empty by now, so isEmpty() covers both.
    if (error.error != QJsonParseError::NoError || manifest.name.isEmpty() || manifest.version.isEmpty()
        || manifest.executable.isEmpty())
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "The manifest in %1 is not readable").arg(where));
    return manifest;
}
