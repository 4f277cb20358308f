#include "UpdateManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

bool isInside(const QString &folder, const QString &parent)
{
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    return !canonicalParent.isEmpty()
        && (folder == canonicalParent || folder.startsWith(canonicalParent + QLatin1Char('/')));
}

// Whether dpkg lists the folder as a package's. dpkg-query reads its argument as a shell pattern,
// so the path's own wildcard characters are escaped: a folder named "*" is that folder alone.
bool dpkgOwns(const QString &folder)
{
    const QString dpkgQuery = QStandardPaths::findExecutable(QStringLiteral("dpkg-query"));
    if (dpkgQuery.isEmpty())
        return false;
    QString pattern;
    for (const QChar c : folder) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\')
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    QProcess query;
    query.setProcessChannelMode(QProcess::MergedChannels);
    query.start(dpkgQuery, { QStringLiteral("--search"), QStringLiteral("--"), pattern });
    return query.waitForFinished(10000) && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

} // namespace

UpdateManager updateManagerOf(
    const QString &installFolder, const QProcessEnvironment &environment, const QString &rootFolder)
{
    // Flatpak puts this file at the root of every sandbox; FLATPAK_ID alone also reaches programs
    // that a Flatpak only started.
    if (QFileInfo::exists(QDir(rootFolder).filePath(QStringLiteral(".flatpak-info"))))
        return UpdateManager::Flatpak;
    const QString folder = QFileInfo(installFolder).canonicalFilePath();
    if (folder.isEmpty())
        return UpdateManager::None;
    // SNAP is inherited by whatever a snap starts (a terminal's shell, say): only the snap's own
    // folder is the snap's.
    const QString snap = environment.value(QStringLiteral("SNAP"));
    if (!snap.isEmpty() && !environment.value(QStringLiteral("SNAP_NAME")).isEmpty() && isInside(folder, snap))
        return UpdateManager::Snap;
    if (dpkgOwns(folder))
        return UpdateManager::SystemPackages;
    return UpdateManager::None;
}

QString whereUpdatesComeFrom(UpdateManager manager, const QString &applicationName)
{
    switch (manager) {
    case UpdateManager::None:
        return {};
    case UpdateManager::Flatpak:
        return QCoreApplication::translate("UpdateInstall",
            "%1 is a Flatpak: its updates come through Flatpak, from your software center or "
            "with flatpak update.")
            .arg(applicationName);
    case UpdateManager::Snap:
        return QCoreApplication::translate("UpdateInstall",
            "%1 is a Snap: its updates come through Snap, which installs them by itself (snap refresh).")
            .arg(applicationName);
    case UpdateManager::SystemPackages:
        return QCoreApplication::translate("UpdateInstall",
            "%1 was installed with the system's package manager: its updates come through the "
            "system's software updates.")
            .arg(applicationName);
    }
    return {};
}
