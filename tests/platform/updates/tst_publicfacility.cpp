#include "LoopbackHttpServer.h"
#include "ReleaseFixture.h"

#include <memory>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <sodium.h>
#include <SolvaneUpdates/UpdateFacility.h>

using Solvane::UpdateError;
using Solvane::UpdateFacility;
using Solvane::UpdatePrompt;

// The library's public face as an application has it: deleted from its own signals, called from
// the wrong thread, given a key it cannot use, and going while a release unpacks.
class PublicFacilityTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void deletedFromItsOwnSignals_data();
    void deletedFromItsOwnSignals();
    void callsFromAnotherThreadAreRefused_data();
    void callsFromAnotherThreadAreRefused();
    void anUnusableKeyIsRefused_data();
    void anUnusableKeyIsRefused();
    void goingWhileAReleaseUnpacksKeepsTheInstalledVersion();

private:
    std::unique_ptr<UpdateFacility> makeFacility();
    // Serves the application at `version` with `entries` added, in a signed feed.
    void serveOffer(const QString &version, const QList<ArchiveEntry> &extra = {});
    QString root() const { return m_folder->filePath(QStringLiteral("app")); }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<LoopbackHttpServer> m_server;
    SigningKey m_key = SigningKey::generate();
};

void PublicFacilityTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_server = std::make_unique<LoopbackHttpServer>();
    writeFolder(root(), applicationFolder(QStringLiteral("1.0.0")));
}

void PublicFacilityTest::cleanup()
{
    m_server.reset();
    m_settings.reset();
    m_folder.reset();
}

std::unique_ptr<UpdateFacility> PublicFacilityTest::makeFacility()
{
    UpdateFacility::Options options;
    options.applicationName = QStringLiteral("Solvane Demo");
    options.runningVersion = QStringLiteral("1.0.0");
    options.publicKey = m_key.publicKeyBase64;
    options.installFolder = root();
    options.relaunch = false;
    options.showDialogs = false;
    options.quitOnTerminationSignals = false;
    options.settings = m_settings.get();
    options.cacheFolder = m_folder->filePath(QStringLiteral("cache"));
    auto facility = std::make_unique<UpdateFacility>(options);
    facility->setFeedAddress(m_server->url(QStringLiteral("/dist/appcast.xml")));
    return facility;
}

void PublicFacilityTest::serveOffer(const QString &version, const QList<ArchiveEntry> &extra)
{
    const QByteArray archive = makeTarGz(applicationFolder(version) + extra);
    m_server->serve(QStringLiteral("/app.tar.gz"), { .body = archive });
    const QByteArray item = "<item><upd:version>" + version.toUtf8() + "</upd:version><enclosure url=\""
        + m_server->url(QStringLiteral("/app.tar.gz")).toEncoded() + "\" length=\"" + QByteArray::number(archive.size())
        + "\" upd:edSignature=\"" + m_key.signBase64(archive) + "\"/></item>";
    const QByteArray feed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\" "
                            "xmlns:upd=\"urn:solvane:update\"><channel>"
        + item + "</channel></rss>\n";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_server->serve(QStringLiteral("/dist/appcast.xml"), { .body = signFeed(feed, { m_key }, now, now.addDays(14)) });
}

void PublicFacilityTest::deletedFromItsOwnSignals_data()
{
    QTest::addColumn<QString>("signal");
    QTest::newRow("updateEvent, as the check starts") << "checking-for-update";
    QTest::newRow("updateEvent, as an update is found") << "update-available";
    QTest::newRow("the prompt's changed, as the offer shows") << "changed";
    QTest::newRow("the prompt's installRequested") << "installRequested";
    QTest::newRow("the prompt's cancelRequested, as a check is cancelled") << "cancelRequested";
}

// An application may delete the facility in a slot of any of its signals: it goes at once from the
// application's view, and its engine once the signal has returned, without waiting on itself.
void PublicFacilityTest::deletedFromItsOwnSignals()
{
    QFETCH(QString, signal);
    serveOffer(QStringLiteral("2.0"));
    UpdateFacility *facility = makeFacility().release();
    const QPointer<UpdatePrompt> prompt = facility->prompt();
    bool deleted = false;
    const auto deleteFacility = [&] {
        if (deleted)
            return;
        deleted = true;
        delete facility;
    };
    if (signal == u"changed") {
        connect(prompt, &UpdatePrompt::changed, this, [&] {
            if (prompt->stage() == UpdatePrompt::UpdateAvailable)
                deleteFacility();
        });
    } else if (signal == u"installRequested") {
        connect(prompt, &UpdatePrompt::installRequested, this, deleteFacility);
    } else if (signal == u"cancelRequested") {
        connect(prompt, &UpdatePrompt::cancelRequested, this, deleteFacility);
    } else {
        connect(facility, &UpdateFacility::updateEvent, this, [&](const QString &name) {
            if (name == signal)
                deleteFacility();
        });
    }
    facility->checkNow(signal == u"cancelRequested" ? false : true);
    if (signal == u"cancelRequested") {
        QCOMPARE(prompt->stage(), UpdatePrompt::Checking);
        prompt->cancel();
    } else if (signal == u"installRequested") {
        QTRY_COMPARE(prompt->stage(), UpdatePrompt::UpdateAvailable);
        prompt->installUpdate();
    }
    QTRY_VERIFY(deleted);
    // Its engine, which owns the prompt, goes too, and nothing of it is left to run.
    QTRY_VERIFY(prompt.isNull());
    QTest::qWait(200);
    QCOMPARE(runProgram(QDir(root()).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.0.0"));
}

void PublicFacilityTest::callsFromAnotherThreadAreRefused_data()
{
    QTest::addColumn<QString>("call");
    for (const char *call : { "setFeedAddress", "checkNow", "setCheckInterval", "UpdateFacility" })
        QTest::newRow(call) << call;
}

void PublicFacilityTest::callsFromAnotherThreadAreRefused()
{
    QFETCH(QString, call);
    const std::unique_ptr<UpdateFacility> facility = makeFacility();
    QString refusal;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            if (call == u"setFeedAddress")
                facility->setFeedAddress(QUrl(QStringLiteral("https://updates.example.org/dist/appcast.xml")));
            else if (call == u"checkNow")
                facility->checkNow(true);
            else if (call == u"setCheckInterval")
                facility->setCheckInterval(7200);
            else
                UpdateFacility another({});
        } catch (const UpdateError &error) {
            refusal = error.message();
        }
    }));
    thread->start();
    QVERIFY(thread->wait(10000));
    QVERIFY2(refusal.contains(QLatin1String("from a thread other than the application's")), qPrintable(refusal));
    QVERIFY(!facility->isChecking());
}

void PublicFacilityTest::anUnusableKeyIsRefused_data()
{
    QVERIFY(sodium_init() >= 0);
    QTest::addColumn<QByteArray>("key");
    // The publisher's key plus a point of order two: libsodium alone would check signatures with
    // it, OpenSSL would not, so neither does.
    const QByteArray key = QByteArray::fromBase64(m_key.publicKeyBase64);
    QByteArray orderTwo(32, char(0xff));
    orderTwo[0] = char(0xec);
    orderTwo[31] = char(0x7f);
    QByteArray mixed(32, '\0');
    QVERIFY(crypto_core_ed25519_add(reinterpret_cast<unsigned char *>(mixed.data()),
                reinterpret_cast<const unsigned char *>(key.constData()),
                reinterpret_cast<const unsigned char *>(orderTwo.constData()))
        == 0);
    QTest::newRow("of mixed order") << mixed.toBase64();
    QTest::newRow("of order two") << orderTwo.toBase64();
    QTest::newRow("31 bytes") << key.left(31).toBase64();
    QTest::newRow("not base64") << QByteArray("not a key");
}

void PublicFacilityTest::anUnusableKeyIsRefused()
{
    QFETCH(QByteArray, key);
    UpdateFacility::Options options;
    options.publicKey = key;
    options.settings = m_settings.get();
    options.quitOnTerminationSignals = false;
    try {
        UpdateFacility facility(options);
        QFAIL("a facility was made with a key it cannot use");
    } catch (const UpdateError &error) {
        QVERIFY2(error.message().contains(QLatin1String("update key")), qPrintable(error.message()));
    }
}

// Unpacking runs on a worker thread and cannot be stopped; a facility that goes meanwhile (as at the
// quit) waits for it, then keeps the installed version rather than swapping in what nobody waits for.
void PublicFacilityTest::goingWhileAReleaseUnpacksKeepsTheInstalledVersion()
{
    serveOffer(QStringLiteral("2.0"), { { QStringLiteral("share/large"), QByteArray(400 * 1024 * 1024, '\0') } });
    std::unique_ptr<UpdateFacility> facility = makeFacility();
    facility->checkNow(false);
    QTRY_COMPARE_WITH_TIMEOUT(facility->prompt()->stage(), UpdatePrompt::UpdateAvailable, 10000);
    facility->prompt()->installUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(facility->prompt()->stage(), UpdatePrompt::Installing, 60000);
    facility.reset();
    QCOMPARE(runProgram(QDir(root()).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.0.0"));
    QCOMPARE(QDir(m_folder->path()).entryList({ QStringLiteral(".app.update-*") }, QDir::AllEntries | QDir::Hidden),
        QStringList());
}

QTEST_MAIN(PublicFacilityTest)
#include "tst_publicfacility.moc"
