/*
 * Checks two functions: one that works out who updates an installation, and one that words this
 * for the user. The recognition test is table-driven: for each row it builds the folders, marker
 * file and environment inside a temporary directory, then passes them in as arguments, so the
 * process's own environment and root stay untouched. The text {folder} in a row stands for that
 * directory, whose path is known only when the row runs.
 */
#include "UpdateManager.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Needed for the enum to serve as a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(UpdateManager)

// Who updates an installation when it is not the facility: what a Flatpak sandbox, a Snap and the
// system's package manager leave to recognise them by, and what only looks like them.
class UpdateManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void recognisesWhoUpdatesTheInstallation_data();
    void recognisesWhoUpdatesTheInstallation();
    void eachSaysWhereUpdatesComeFrom();
};

void UpdateManagerTest::recognisesWhoUpdatesTheInstallation_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value, {folder} for the test's folder
    QTest::addColumn<bool>("sandboxMarker"); // the root holds .flatpak-info
    QTest::addColumn<QString>("installFolder"); // {folder} for the test's folder
    QTest::addColumn<UpdateManager>("expected");

    QTest::newRow("a folder of one's own") << QStringList() << false << "{folder}/home/app" << UpdateManager::None;
    QTest::newRow("a Flatpak sandbox") << QStringList { "FLATPAK_ID=org.example.App" } << true << "{folder}/home/app"
                                       << UpdateManager::Flatpak;
    QTest::newRow("FLATPAK_ID outside a sandbox (a program a Flatpak started)")
        << QStringList { "FLATPAK_ID=org.example.App" } << false << "{folder}/home/app" << UpdateManager::None;
    QTest::newRow("the snap's own folder") << QStringList { "SNAP={folder}/snap/app/7", "SNAP_NAME=app" } << false
                                           << "{folder}/snap/app/7/opt/app" << UpdateManager::Snap;
    QTest::newRow("SNAP inherited by a program of one's own") << QStringList { "SNAP={folder}/snap/app/7",
        "SNAP_NAME=app" } << false << "{folder}/home/app" << UpdateManager::None;
    QTest::newRow("SNAP without a snap's name")
        << QStringList { "SNAP={folder}/snap/app/7" } << false << "{folder}/snap/app/7/opt/app" << UpdateManager::None;
    QTest::newRow("a folder beside the snap's, its name longer") << QStringList { "SNAP={folder}/snap/app/7",
        "SNAP_NAME=app" } << false << "{folder}/snap/app/70" << UpdateManager::None;
    // These rows need a system with dpkg-query; elsewhere they are not added, so they do not show
    // up as skipped.
    if (!QStandardPaths::findExecutable(QStringLiteral("dpkg-query")).isEmpty()) {
        // A folder that a package of this very system owns.
        QTest::newRow("a folder of the system's packages")
            << QStringList() << false << "/usr/share/doc/bash" << UpdateManager::SystemPackages;
        QTest::newRow("a folder named like a pattern the system's would match")
            << QStringList() << false << "{folder}/home/*" << UpdateManager::None;
    }
}

void UpdateManagerTest::recognisesWhoUpdatesTheInstallation()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, sandboxMarker);
    QFETCH(QString, installFolder);
    QFETCH(UpdateManager, expected);

    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root));
    // The marker file is closed at the end of this block, so its content is on disk before the
    // root is examined.
    if (sandboxMarker) {
        QFile marker(root + QStringLiteral("/.flatpak-info"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("[Application]\nname=org.example.App\n");
    }
    installFolder.replace(QStringLiteral("{folder}"), folder.path());
    // Only folders inside the temporary directory are created. A system path such as
    // /usr/share/doc/bash must already exist, which the next check confirms.
    if (installFolder.startsWith(folder.path()))
        QVERIFY(QDir().mkpath(installFolder));
    QVERIFY(QFileInfo(installFolder).isDir());
    QProcessEnvironment variables;
    for (QString entry : environment) {
        entry.replace(QStringLiteral("{folder}"), folder.path());
        // The five characters of "SNAP=" are cut off to leave the path. SNAP_NAME=app does not
        // match the prefix, so no folder is made for it.
        if (entry.startsWith(QLatin1String("SNAP=")))
            QVERIFY(QDir().mkpath(entry.mid(5)));
        // The name ends at the first equals sign and everything after it is the value, further
        // equals signs included.
        variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    QCOMPARE(updateManagerOf(installFolder, variables, root), expected);
}

void UpdateManagerTest::eachSaysWhereUpdatesComeFrom()
{
    QCOMPARE(whereUpdatesComeFrom(UpdateManager::None, QStringLiteral("Solvane Demo")), QString());
    // Only the first element spells out std::pair; it fixes the element type, and the braced ones
    // after it are converted to that type.
    for (const auto &[manager, word] :
        { std::pair { UpdateManager::Flatpak, "flatpak update" }, { UpdateManager::Snap, "snap refresh" },
            { UpdateManager::SystemPackages, "system's software updates" } }) {
        const QString sentence = whereUpdatesComeFrom(manager, QStringLiteral("Solvane Demo"));
        QVERIFY2(sentence.startsWith(QLatin1String("Solvane Demo ")) && sentence.contains(QLatin1String(word)),
            qPrintable(sentence));
    }
}

QTEST_GUILESS_MAIN(UpdateManagerTest)
#include "tst_updatemanager.moc"
