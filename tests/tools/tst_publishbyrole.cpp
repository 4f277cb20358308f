#include "Clock.h"
#include "ReleaseFixture.h"
#include "TlsWebServer.h"
#include "UpdateEngine.h"

#include <memory>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// Publishing by role, the whole way: keys made with the publisher's tool and each kept in a folder
// of its own (the root holder's offline machine, the release signer's, the scheduled job's host),
// the key lists and the feed made and signed there, served by nginx over TLS on loopback, and
// installed by the facility into an application folder.
class PublishByRoleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aReleaseInstallsWithTheRootOffline();
    void aSingleKeyBuildMovesToTheKeyList();
    void aRotatedReleaseKeyIsFollowed();

private:
    // Runs the tool; fails the test unless it succeeds. Returns what it printed.
    QString tool(const QStringList &arguments);
    // A new key of `role` in `holder`'s folder, in NAME.key (the role's name when empty); returns its
    // public key.
    QByteArray keygen(const QString &holder, const QString &role, const QString &name = {});
    void makeFirstKeyList();
    // The release signer publishes `version`, then the job timestamps the feed.
    void publishRelease(const QString &version, const QString &releaseKey, const QString &keyList);
    void timestamp(const QString &keyList);
    std::unique_ptr<UpdateEngine> makeEngine(
        const QString &runningVersion, const QByteArray &publicKey, const QByteArray &keyList);
    // Checks, installs what is offered, and returns the version the folder then runs.
    QString checkAndInstall(UpdateEngine &engine);
    QString path(const QString &name) const { return m_folder->filePath(name); }
    QByteArray read(const QString &name) const;

    TestAuthority m_authority;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TlsWebServer> m_server;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    QByteArray m_releaseKey;
};

void PublishByRoleTest::initTestCase()
{
    m_authority.trustInThisProcess();
}

void PublishByRoleTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    for (const QString &folder : { QStringLiteral("offline"), QStringLiteral("signer"), QStringLiteral("job"),
             QStringLiteral("site/dist/keys"), QStringLiteral("releases") })
        QVERIFY(QDir(m_folder->path()).mkpath(folder));
    m_server = std::make_unique<TlsWebServer>(TlsWebServer::Options { path(QStringLiteral("site")), &m_authority });
    m_settings = std::make_unique<QSettings>(path(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_clock = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc());
    writeFolder(path(QStringLiteral("solvane-demo")), applicationFolder(QStringLiteral("1.0.0")));
}

void PublishByRoleTest::cleanup()
{
    m_server.reset();
    m_settings.reset();
    m_folder.reset();
}

QString PublishByRoleTest::tool(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_folder->path());
    process.start(QStringLiteral(RELEASE_TOOL), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("solvane-release %s failed: %s", qPrintable(arguments.join(u' ')),
            process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray PublishByRoleTest::keygen(const QString &holder, const QString &role, const QString &name)
{
    return tool({ QStringLiteral("keygen"), QStringLiteral("--role"), role, QStringLiteral("--private-key"),
                    QStringLiteral("%1/%2.key").arg(holder, name.isEmpty() ? role : name) })
        .trimmed()
        .toLatin1();
}

QByteArray PublishByRoleTest::read(const QString &name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s cannot be read", qPrintable(name));
    return file.readAll();
}

void PublishByRoleTest::makeFirstKeyList()
{
    const QByteArray root = keygen(QStringLiteral("offline"), QStringLiteral("root"));
    m_releaseKey = keygen(QStringLiteral("signer"), QStringLiteral("release"));
    const QByteArray timestampKey = keygen(QStringLiteral("job"), QStringLiteral("timestamp"));
    tool({ QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--version"), QStringLiteral("1"),
        QStringLiteral("--valid-for"), QStringLiteral("365"), QStringLiteral("--root-key"), QString::fromLatin1(root),
        QStringLiteral("--root-threshold"), QStringLiteral("1"), QStringLiteral("--release-key"),
        QString::fromLatin1(m_releaseKey), QStringLiteral("--timestamp-key"), QString::fromLatin1(timestampKey),
        QStringLiteral("--output"), QStringLiteral("site/dist/keys/1.json") });
    tool({ QStringLiteral("key-list"), QStringLiteral("sign"), QStringLiteral("--private-key"),
        QStringLiteral("offline/root.key"), QStringLiteral("--key-list"), QStringLiteral("site/dist/keys/1.json") });
}

void PublishByRoleTest::timestamp(const QString &keyList)
{
    tool({ QStringLiteral("timestamp"), QStringLiteral("--private-key"), QStringLiteral("job/timestamp.key"),
        QStringLiteral("--appcast"), QStringLiteral("site/dist/appcast.xml"), QStringLiteral("--key-list"), keyList });
}

void PublishByRoleTest::publishRelease(const QString &version, const QString &releaseKey, const QString &keyList)
{
    const QString archive = QStringLiteral("releases/app-%1.tar.gz").arg(version);
    QFile file(path(archive));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(makeTarGz(applicationFolder(version))) > 0);
    file.close();
    QVERIFY(QFile::copy(path(archive), path(QStringLiteral("site/dist/app-%1.tar.gz").arg(version))));
    tool(
        { QStringLiteral("appcast"), QStringLiteral("--private-key"), releaseKey, QStringLiteral("--key-list"), keyList,
            QStringLiteral("--appcast"), QStringLiteral("site/dist/appcast.xml"), QStringLiteral("--release-version"),
            version, QStringLiteral("--valid-for"), QStringLiteral("90"), QStringLiteral("--url"),
            m_server->url(QStringLiteral("/dist/app-%1.tar.gz").arg(version)).toString(), archive });
    timestamp(keyList);
}

std::unique_ptr<UpdateEngine> PublishByRoleTest::makeEngine(
    const QString &runningVersion, const QByteArray &publicKey, const QByteArray &keyList)
{
    UpdateEngine::Options options { QStringLiteral("Solvane Demo"), runningVersion,
        SystemIdentity { QStringLiteral("linux"), QStringLiteral("6.1.0") } };
    options.limits.stall = 2000ms;
    options.limits.total = 10000ms;
    options.showDialogs = false;
    options.installFolder = path(QStringLiteral("solvane-demo"));
    options.publicKey = publicKey;
    options.keyList = keyList;
    options.cacheFolder = path(QStringLiteral("cache"));
    options.relaunch = false;
    options.quitApplication = [] {};
    auto engine = std::make_unique<UpdateEngine>(*m_clock, *m_settings, options);
    engine->setFeedAddress(m_server->url(QStringLiteral("/dist/appcast.xml")));
    return engine;
}

QString PublishByRoleTest::checkAndInstall(UpdateEngine &engine)
{
    QSignalSpy events(&engine, &UpdateEngine::updateEvent);
    engine.checkNow(true);
    if (!QTest::qWaitFor([&] { return !engine.isChecking(); }, 20000))
        qFatal("the check did not end");
    if (engine.prompt()->stage() != UpdatePrompt::UpdateAvailable)
        return QStringLiteral("not offered: ") + engine.lastError();
    engine.prompt()->installUpdate();
    if (!QTest::qWaitFor(
            [&] {
                return events.contains(QVariantList { QStringLiteral("update-downloaded") })
                    || events.contains(QVariantList { QStringLiteral("error") });
            },
            30000))
        qFatal("the install did not end");
    return runProgram(path(QStringLiteral("solvane-demo/solvane-demo")));
}

void PublishByRoleTest::aReleaseInstallsWithTheRootOffline()
{
    makeFirstKeyList();
    const QByteArray builtIn = read(QStringLiteral("site/dist/keys/1.json"));
    // The root holder's machine is gone from here on: releasing and the scheduled job need none of it.
    QVERIFY(QDir(path(QStringLiteral("offline"))).removeRecursively());

    publishRelease(
        QStringLiteral("2.0"), QStringLiteral("signer/release.key"), QStringLiteral("site/dist/keys/1.json"));
    auto engine = makeEngine(QStringLiteral("1.0.0"), {}, builtIn);
    QCOMPARE(checkAndInstall(*engine), QStringLiteral("solvane-demo 2.0"));

    // The scheduled job renews the timestamp with the timestamp key alone, the release key away.
    QVERIFY(QDir(path(QStringLiteral("signer"))).removeRecursively());
    m_clock->advance(8 * 24 * 3600);
    QSignalSpy events(engine.get(), &UpdateEngine::updateEvent);
    engine->checkNow(true);
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isChecking(), 20000);
    QVERIFY2(engine->lastError().contains(QStringLiteral("the system clock says")), qPrintable(engine->lastError()));
    QTest::qSleep(1100); // a timestamp signed at a later second than the one before
    timestamp(QStringLiteral("site/dist/keys/1.json"));
    m_clock->advance(-8 * 24 * 3600 + 5);
    events.clear();
    engine->checkNow(true);
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isChecking(), 20000);
    QVERIFY2(!events.contains(QVariantList { QStringLiteral("error") }), qPrintable(engine->lastError()));
}

void PublishByRoleTest::aSingleKeyBuildMovesToTheKeyList()
{
    // Every build so far pins one key. Its publisher makes list 1 with that key as the release key,
    // and the next release is built with the list: the same feed serves both.
    makeFirstKeyList();
    const QByteArray builtIn = read(QStringLiteral("site/dist/keys/1.json"));
    publishRelease(
        QStringLiteral("2.0"), QStringLiteral("signer/release.key"), QStringLiteral("site/dist/keys/1.json"));
    auto singleKeyBuild = makeEngine(QStringLiteral("1.0.0"), m_releaseKey, {});
    QCOMPARE(checkAndInstall(*singleKeyBuild), QStringLiteral("solvane-demo 2.0"));
    singleKeyBuild.reset();

    // Version 2.0 pins the key list, and follows from there.
    QTest::qSleep(1100);
    publishRelease(
        QStringLiteral("2.1"), QStringLiteral("signer/release.key"), QStringLiteral("site/dist/keys/1.json"));
    auto keyListBuild = makeEngine(QStringLiteral("2.0"), {}, builtIn);
    QCOMPARE(checkAndInstall(*keyListBuild), QStringLiteral("solvane-demo 2.1"));
}

void PublishByRoleTest::aRotatedReleaseKeyIsFollowed()
{
    makeFirstKeyList();
    const QByteArray builtIn = read(QStringLiteral("site/dist/keys/1.json"));
    const QByteArray newReleaseKey = keygen(QStringLiteral("signer"), QStringLiteral("release"), QStringLiteral("new"));
    // The old release key is revoked by leaving it out of list 2, which the root holder signs as
    // the root of list 1 and of list 2 alike.
    tool({ QStringLiteral("key-list"), QStringLiteral("new"), QStringLiteral("--from"),
        QStringLiteral("site/dist/keys/1.json"), QStringLiteral("--valid-for"), QStringLiteral("365"),
        QStringLiteral("--remove-release-key"), QString::fromLatin1(m_releaseKey), QStringLiteral("--add-release-key"),
        QString::fromLatin1(newReleaseKey), QStringLiteral("--output"), QStringLiteral("site/dist/keys/2.json") });
    tool({ QStringLiteral("key-list"), QStringLiteral("sign"), QStringLiteral("--private-key"),
        QStringLiteral("offline/root.key"), QStringLiteral("--key-list"), QStringLiteral("site/dist/keys/2.json"),
        QStringLiteral("--trusted"), QStringLiteral("site/dist/keys/1.json") });

    publishRelease(QStringLiteral("2.0"), QStringLiteral("signer/new.key"), QStringLiteral("site/dist/keys/2.json"));
    auto engine = makeEngine(QStringLiteral("1.0.0"), {}, builtIn);
    QCOMPARE(checkAndInstall(*engine), QStringLiteral("solvane-demo 2.0"));
    QCOMPARE(engine->keyListVersion(), qint64(2));
}

QTEST_GUILESS_MAIN(PublishByRoleTest)
#include "tst_publishbyrole.moc"
