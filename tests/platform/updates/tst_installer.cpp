#include "AwaitTask.h"
#include "Installer.h"
#include "LoopbackHttpServer.h"
#include "ReleaseFixture.h"
#include "UpdateError.h"

#include <memory>
#include <QDir>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Installing a release into an application folder: real archives, real signatures, a real
// server. Whatever goes wrong, the installed folder stays byte-identical and runnable, and
// nothing is left beside it.
class InstallerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void installsAndReplacesTheFolder();
    void faultsLeaveTheInstalledVersion_data();
    void faultsLeaveTheInstalledVersion();
    void refusesFoldersItDoesNotOwn_data();
    void refusesFoldersItDoesNotOwn();
    void cancelledDownloadLeavesNothing();
    void killedAtAnyStepLeavesARunnableVersion_data();
    void killedAtAnyStepLeavesARunnableVersion();
    void unwritableFolderIsRefused();

private:
    struct Release
    {
        QByteArray archive;
        QByteArray signature;
        qint64 length;
    };
    Release release(const QList<ArchiveEntry> &entries, const SigningKey &key) const;
    // Version 1.1.0 as a feed would offer it, downloaded from /app.tar.gz on the server.
    static AppcastItem offer(const LoopbackHttpServer &server, const Release &release);
    QStringList leftovers() const;
    void expectUntouched() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_root;
    QByteArray m_installedDigest;
    SigningKey m_key;
    QNetworkAccessManager m_network;
};

void InstallerTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_folder->path(), QFile::Permissions(0x7755));
    m_root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(m_root, applicationFolder(QStringLiteral("1.0.0")));
    m_installedDigest = folderDigest(m_root);
    m_key = SigningKey::generate();
}

InstallerTest::Release InstallerTest::release(const QList<ArchiveEntry> &entries, const SigningKey &key) const
{
    const QByteArray archive = makeTarGz(entries);
    return { archive, key.signBase64(archive), archive.size() };
}

AppcastItem InstallerTest::offer(const LoopbackHttpServer &server, const Release &release)
{
    AppcastItem item;
    item.version = QStringLiteral("1.1.0");
    item.enclosureUrl = server.url(QStringLiteral("/app.tar.gz"));
    item.enclosureLength = release.length;
    item.edSignature = QString::fromLatin1(release.signature);
    return item;
}

QStringList InstallerTest::leftovers() const
{
    return QDir(m_folder->path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QStringLiteral(".solvane-demo.update-"));
}

void InstallerTest::expectUntouched() const
{
    QCOMPARE(folderDigest(m_root), m_installedDigest);
    QCOMPARE(runProgram(QDir(m_root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.0.0"));
    QCOMPARE(leftovers(), QStringList());
}

void InstallerTest::installsAndReplacesTheFolder()
{
    LoopbackHttpServer server;
    QList<ArchiveEntry> entries = applicationFolder(QStringLiteral("1.1.0"));
    entries.append({ QStringLiteral("share/new-in-1.1.txt"), "new" });
    const Release next = release(entries, m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive, .contentType = "application/gzip" });

    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    QList<Installer::Step> steps;
    connect(&installer, &Installer::stepReached, this, [&steps](Installer::Step step) { steps.append(step); });
    const AppcastItem item = offer(server, next);
    const QString executable = awaitTask(installer.install(item));

    QCOMPARE(executable, QDir(QFileInfo(m_root).canonicalFilePath()).filePath(QStringLiteral("solvane-demo")));
    QCOMPARE(runProgram(executable), QStringLiteral("solvane-demo 1.1.0"));
    QVERIFY(QFile::exists(QDir(m_root).filePath(QStringLiteral("share/new-in-1.1.txt"))));
    QCOMPARE(leftovers(), QStringList());
    QCOMPARE(steps.size(), 6);
}

void InstallerTest::faultsLeaveTheInstalledVersion_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expected");
    QTest::newRow("signed by another key") << "other key"
                                           << "signature does not match";
    QTest::newRow("corrupted signature") << "corrupt signature"
                                         << "signature does not match";
    QTest::newRow("malformed signature") << "malformed signature"
                                         << "signature is malformed";
    QTest::newRow("no signature") << "no signature"
                                  << "gives it no signature";
    QTest::newRow("shorter than announced") << "short"
                                            << "but the feed announced";
    QTest::newRow("longer than announced") << "long"
                                           << "larger than the";
    QTest::newRow("cut off mid-body") << "cut"
                                      << "closed the connection before the answer was complete";
    QTest::newRow("absolute path") << "absolute"
                                   << "has an absolute path";
    QTest::newRow("dot-dot") << "dotdot"
                             << "climbs out of the folder";
    QTest::newRow("symlink out of the folder") << "symlink"
                                               << "outside the application's folder";
    QTest::newRow("hard link") << "hardlink"
                               << "hard link";
    QTest::newRow("device file") << "device"
                                 << "device or other special file";
    QTest::newRow("no executable") << "no executable"
                                   << "does not hold the application's program";
    QTest::newRow("other application") << "other name"
                                       << "is for other-app";
    QTest::newRow("other version than offered") << "other version"
                                                << "holds version 1.2.0, not the 1.1.0";
    QTest::newRow("too large unpacked") << "huge"
                                        << "takes the unpacked size past 1 MiB";
    QTest::newRow("not an archive") << "garbage"
                                    << "The update archive";
    QTest::newRow("no key in this build") << "no key"
                                          << "this build has no update key";
}

void InstallerTest::faultsLeaveTheInstalledVersion()
{
    QFETCH(QString, fault);
    QFETCH(QString, expected);
    LoopbackHttpServer server;
    QList<ArchiveEntry> entries = applicationFolder(QStringLiteral("1.1.0"));
    if (fault == u"absolute")
        entries.append({ QStringLiteral("/tmp/solvane-evil"), "x" });
    else if (fault == u"dotdot")
        entries.append({ QStringLiteral("share/../../evil"), "x" });
    else if (fault == u"symlink")
        entries.append({ QStringLiteral("share/etc"), {}, ArchiveEntry::Symlink, QStringLiteral("../../../etc") });
    else if (fault == u"hardlink")
        entries.append({ QStringLiteral("share/passwd"), {}, ArchiveEntry::Hardlink, QStringLiteral("/etc/passwd") });
    else if (fault == u"device")
        entries.append({ QStringLiteral("share/null"), {}, ArchiveEntry::CharacterDevice });
    else if (fault == u"no executable")
        entries.removeAt(1);
    else if (fault == u"other name")
        entries[0].content.replace("\"solvane-demo\", \"version\"", "\"other-app\", \"version\"");
    else if (fault == u"other version")
        entries[0].content.replace("1.1.0", "1.2.0");
    else if (fault == u"huge")
        entries.append({ QStringLiteral("share/zeros"), QByteArray(3 * 1024 * 1024, '\0') });
    Release next = release(entries, fault == u"other key" ? SigningKey::generate() : m_key);
    if (fault == u"garbage") {
        next.archive = QByteArray(5000, 'g');
        next = { next.archive, m_key.signBase64(next.archive), next.archive.size() };
    }
    LoopbackHttpServer::Response response { .body = next.archive, .contentType = "application/gzip" };
    if (fault == u"cut")
        response.cutAfter = next.archive.size() / 2;
    server.serve(QStringLiteral("/app.tar.gz"), response);

    AppcastItem item = offer(server, next);
    item.enclosureLength += fault == u"short" ? 10 : fault == u"long" ? -10 : 0;
    if (fault == u"corrupt signature") {
        QByteArray raw = QByteArray::fromBase64(next.signature);
        raw[10] = char(raw[10] ^ 0x01);
        item.edSignature = QString::fromLatin1(raw.toBase64());
    } else if (fault == u"malformed signature") {
        item.edSignature = QStringLiteral("not base64 at all!");
    } else if (fault == u"no signature") {
        item.edSignature.clear();
    }

    Installer installer(m_network, m_root, fault == u"no key" ? QByteArray() : m_key.publicKeyBase64);
    installer.largestUnpackedSize = 1024 * 1024;
    try {
        awaitTask(installer.install(item));
        QFAIL("the faulty release was installed");
    } catch (const UpdateError &error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
    expectUntouched();
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/solvane-evil")));
    QVERIFY(!QFile::exists(m_folder->filePath(QStringLiteral("evil"))));
}

void InstallerTest::refusesFoldersItDoesNotOwn_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no manifest") << "bare"
                                 << "was not installed from this application's own package";
    QTest::newRow("/usr") << "/usr"
                          << "is shared with other software";
    QTest::newRow("/usr/local") << "/usr/local"
                                << "is shared with other software";
    QTest::newRow("home") << QDir::homePath() << "is shared with other software";
}

void InstallerTest::refusesFoldersItDoesNotOwn()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    if (folder == u"bare") {
        folder = m_folder->filePath(QStringLiteral("bare"));
        writeFolder(folder, applicationFolder(QStringLiteral("1.0.0")).mid(1));
    }
    const QByteArray before = folder.startsWith(m_folder->path()) ? folderDigest(folder) : QByteArray();
    Installer installer(m_network, folder, m_key.publicKeyBase64);
    QVERIFY2(installer.whyInstallIsRefused().contains(expected), qPrintable(installer.whyInstallIsRefused()));
    QVERIFY_THROWS_EXCEPTION(UpdateError, awaitTask(installer.install(AppcastItem {})));
    if (!before.isEmpty())
        QCOMPARE(folderDigest(folder), before);
}

void InstallerTest::cancelledDownloadLeavesNothing()
{
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive, .delayMs = 10000 });
    Installer installer(m_network, m_root, m_key.publicKeyBase64);
    const AppcastItem item = offer(server, next);

    // Cancel, as the dialog's button does, while the download is under way.
    auto *cancel = new QObject;
    QCoro::Task<QString> installing = installer.install(item, cancel);
    QTRY_COMPARE(server.requests().size(), 1);
    QCOMPARE(leftovers().size(), 1); // the download's folder beside the application's
    delete cancel;
    QVERIFY_THROWS_EXCEPTION(UpdateError, awaitTask(std::move(installing)));
    expectUntouched();
}

void InstallerTest::killedAtAnyStepLeavesARunnableVersion_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("runningAfter");
    for (const char *step : { "Downloading", "Verifying", "Unpacking", "Checking", "Swapping" })
        QTest::newRow(step) << step << "solvane-demo 1.0.0";
    QTest::newRow("CleaningUp") << "CleaningUp"
                                << "solvane-demo 1.1.0"; // the swap was done
}

void InstallerTest::killedAtAnyStepLeavesARunnableVersion()
{
    QFETCH(QString, step);
    QFETCH(QString, runningAfter);
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(INSTALL_PROBE),
        { m_root, server.url(QStringLiteral("/app.tar.gz")).toString(), QString::number(next.length),
            QString::fromLatin1(next.signature), QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0"),
            step });
    QVERIFY(probe.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(probe.state() == QProcess::NotRunning, 20000);
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);

    const QString program = QDir(m_root).filePath(QStringLiteral("solvane-demo"));
    QCOMPARE(runProgram(program), runningAfter);
    if (runningAfter.endsWith(QLatin1String("1.0.0")))
        QCOMPARE(folderDigest(m_root), m_installedDigest);
    // The next install (or check) clears what the killed one left.
    Installer(m_network, m_root, m_key.publicKeyBase64).removeLeftovers();
    QCOMPARE(leftovers(), QStringList());
}

void InstallerTest::unwritableFolderIsRefused()
{
    // As a user who may read the folder but not change it.
    LoopbackHttpServer server;
    const Release next = release(applicationFolder(QStringLiteral("1.1.0")), m_key);
    server.serve(QStringLiteral("/app.tar.gz"), { .body = next.archive });
    QProcess probe;
    probe.start(QStringLiteral("setpriv"),
        { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
            QStringLiteral(INSTALL_PROBE), m_root, server.url(QStringLiteral("/app.tar.gz")).toString(),
            QString::number(next.length), QString::fromLatin1(next.signature),
            QString::fromLatin1(m_key.publicKeyBase64), QStringLiteral("1.1.0") });
    QVERIFY(probe.waitForFinished(20000));
    QCOMPARE(probe.exitCode(), 3);
    QVERIFY2(probe.readAllStandardError().contains("You cannot change"), "the refusal should say why");
    expectUntouched();
}

QTEST_GUILESS_MAIN(InstallerTest)
#include "tst_installer.moc"
