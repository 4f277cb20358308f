/*
 * Runs the update engine against a loopback web server and mocked D-Bus services, and checks when
 * it downloads and when it raises a desktop notification. The bus and its two mocks start once and
 * serve the whole run, while the folder, settings, clock, server and engine are rebuilt for each
 * test. A test sets the metered state, serves a signed release and starts a check, then reads the
 * server's requests, the engine's state and the logged Notify calls. That log carries over from
 * test to test, so counts are taken relative to its size at the start of the test.
 */
#include "LoopbackHttpServer.h"
#include "PrivateBus.h"
#include "ReleaseFixture.h"
#include "UpdateEngine.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Static QML plugins must be referred to by name, or the linker may drop them and their modules
// cannot be loaded at run time.
Q_IMPORT_QML_PLUGIN(Solvane_Updates_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Solvane_MaterialPlugin)

using namespace std::chrono_literals;

namespace {
const QString kFeedPath = QStringLiteral("/dist/appcast.xml");
const QString kNetworkManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
// The underlying type is uint because NetworkManager publishes Metered as an unsigned 32-bit D-Bus
// property.
enum NMMetered : uint { Yes = 1, No = 2 };

// Binds the upd prefix that the items rely on, so an item is well-formed only inside this wrapper.
// The result is still unsigned; serveRelease() signs it.
QByteArray appcast(const QByteArray &items)
{
    return R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)" + items
        + "</channel></rss>";
}
} // namespace

// The engine as the desktop sees it: a real signed release on a loopback feed, NetworkManager and
// a notification daemon from python3-dbusmock on a private bus.
class DesktopMannersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void automaticDownloadWaitsWhileMetered();
    void aPersonsDownloadGoesAheadWhileMetered();
    void aCriticalUpdateFoundOnTheScheduleIsToldOnce();

private:
    // Needs the folder, settings, clock and server to exist, and also replaces m_events with a spy
    // on the engine it returns.
    std::unique_ptr<UpdateEngine> makeEngine();
    void setMetered(uint metered);
    // Serves a signed feed offering the application at `version`, its archive signed with m_key.
    void serveRelease(const QString &version, const QByteArray &extra = {});
    QString archivePath(const QString &version) const { return QStringLiteral("/app-%1.tar.gz").arg(version); }
    QStringList notifyCalls() const;
    void waitForCheck() { QTRY_VERIFY_WITH_TIMEOUT(!m_engine->isChecking(), 10000); }

    std::unique_ptr<PrivateBus> m_bus;
    QString m_log;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<UpdateEngine> m_engine;
    std::unique_ptr<QSignalSpy> m_events;
    // One key signs both the feeds and the archives, and its public half is what makeEngine()
    // pins.
    SigningKey m_key = SigningKey::generate();
    QTemporaryDir m_logFolder;
};

void DesktopMannersTest::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), "dbus-daemon did not start: install dbus-daemon");
    m_bus->useBus();
    // The notification's desktop-entry hint is expected to carry this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.solvane.Demo"));
    m_log = m_logFolder.filePath(QStringLiteral("notifications.log"));
    QVERIFY2(m_bus->startTemplate(QStringLiteral("networkmanager"), kNetworkManager),
        "python3-dbusmock did not start: install python3-dbusmock");
    // Only this mock is given the log file, which is where notifyCalls() finds the notifications.
    QVERIFY(m_bus->startTemplate(QStringLiteral("notification_daemon"), kNotifications, {}, m_log));
}

void DesktopMannersTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // The tests never advance this clock, so a feed signed at its time for 14 days cannot expire
    // while they run.
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    m_server = std::make_unique<LoopbackHttpServer>();
    writeFolder(m_folder->filePath(QStringLiteral("solvane-demo")), applicationFolder(QStringLiteral("1.0.0")));
    m_engine = makeEngine();
}

void DesktopMannersTest::cleanup()
{
    // Goes from user to used: the spy watches the engine, the engine holds the settings and clock
    // by reference, and the settings file lies in the folder. The clock stays until init()
    // replaces it, when no engine is left to use it.
    m_events.reset();
    m_engine.reset();
    m_server.reset();
    m_settings.reset();
    m_folder.reset();
}

std::unique_ptr<UpdateEngine> DesktopMannersTest::makeEngine()
{
    UpdateEngine::Options options { QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0"),
        SystemIdentity { QStringLiteral("linux"), QStringLiteral("6.1.0") } };
    // Kept well below the 15 s the tests wait for a staged version.
    options.limits.stall = 2000ms;
    options.limits.total = 5000ms;
    options.showDialogs = false;
    options.installFolder = m_folder->filePath(QStringLiteral("solvane-demo"));
    options.publicKey = m_key.publicKeyBase64;
    options.cacheFolder = m_folder->filePath(QStringLiteral("cache"));
    options.relaunch = false;
    // These tests only get as far as a staged update, so a request to quit is a failure in itself.
    options.quitApplication = [] { QFAIL("nothing was installed, so nothing should quit"); };
    auto engine = std::make_unique<UpdateEngine>(*m_clock, *m_settings, options);
    // Attached before the engine is handed out, so events are recorded from its first check on.
    m_events = std::make_unique<QSignalSpy>(engine.get(), &UpdateEngine::updateEvent);
    engine->setFeedAddress(m_server->url(kFeedPath));
    return engine;
}

void DesktopMannersTest::setMetered(uint metered)
{
    // The variant must hold a uint: a plain int would travel as another D-Bus type.
    QVERIFY(m_bus->setProperty(kNetworkManager, QStringLiteral("/org/freedesktop/NetworkManager"), kNetworkManager,
        QStringLiteral("Metered"), QVariant::fromValue(metered)));
}

void DesktopMannersTest::serveRelease(const QString &version, const QByteArray &extra)
{
    const QByteArray archive = makeTarGz(applicationFolder(version));
    m_server->serve(archivePath(version), { .body = archive, .contentType = "application/gzip" });
    // Length and signature are taken from the very bytes served above. `extra` goes in unescaped,
    // so it has to be well-formed XML such as <upd:criticalUpdate/>.
    const QByteArray item = "<item><upd:version>" + version.toUtf8() + "</upd:version>" + extra + "<enclosure url=\""
        + m_server->url(archivePath(version)).toEncoded() + "\" length=\"" + QByteArray::number(archive.size())
        + "\" upd:edSignature=\"" + m_key.signBase64(archive) + "\"/></item>";
    m_server->serve(
        kFeedPath, { .body = signFeed(appcast(item), { m_key }, m_clock->now(), m_clock->now().addDays(14)) });
}

QStringList DesktopMannersTest::notifyCalls() const
{
    return PrivateBus::loggedCalls(m_log, QStringLiteral("Notify"));
}

// On a metered network an automatic update is found but not downloaded; once the network is no
// longer metered, it is made ready without another word from anyone, and told of once.
void DesktopMannersTest::automaticDownloadWaitsWhileMetered()
{
    setMetered(Yes);
    serveRelease(QStringLiteral("1.1.0"));
    m_engine->prompt()->setAutomaticUpdates(true);
    const qsizetype toldBefore = notifyCalls().size();

    // true makes this a check on the schedule; false, as in the next test, makes it one the person
    // sees.
    m_engine->checkNow(true);
    waitForCheck();
    // The count is tested first because last() must not be called on an empty spy.
    QTRY_VERIFY(m_events->count() > 0 && m_events->last().first() == QStringLiteral("update-available"));
    QTest::qWait(1000); // time for a download that should not start
    QVERIFY(!m_server->requests().contains(archivePath(QStringLiteral("1.1.0"))));
    QCOMPARE(m_engine->stagedVersion(), QString());
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    QCOMPARE(notifyCalls().size(), toldBefore);

    // No longer metered: the engine checks again by itself and makes the update ready.
    setMetered(No);
    // No checkNow() here: the change of the D-Bus property alone has to set off the new check and
    // the download.
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->stagedVersion(), QStringLiteral("1.1.0"), 15000);
    QVERIFY(m_server->requests().contains(archivePath(QStringLiteral("1.1.0"))));
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    // Polled, because the notification is logged by another process and can arrive after the
    // version is staged.
    QTRY_COMPARE_WITH_TIMEOUT(notifyCalls().size(), toldBefore + 1, 5000);
    const QString told = notifyCalls().last();
    // Title and text are matched as neighbours, so their order is checked along with their
    // wording.
    QVERIFY2(told.contains(QStringLiteral("\"Solvane Demo 1.1.0 is ready\" \"The update is installed when you quit "
                                          "Solvane Demo.\"")),
        qPrintable(told));
    // The braces are part of the match: desktop-entry must be the only hint sent.
    QVERIFY2(told.contains(QStringLiteral("{\"desktop-entry\": \"org.solvane.Demo\"}")), qPrintable(told));
}

// A person's own answer does not wait for the network: with automatic updates on and a metered
// network, a check the person sees offers the update, and Install on Quit downloads it.
void DesktopMannersTest::aPersonsDownloadGoesAheadWhileMetered()
{
    setMetered(Yes);
    serveRelease(QStringLiteral("1.1.0"));
    m_engine->prompt()->setAutomaticUpdates(true);
    const qsizetype toldBefore = notifyCalls().size();
    m_engine->checkNow(false);
    waitForCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable, 5000);
    // Automatic updates are on, yet nothing may be fetched before the person has answered.
    QVERIFY(!m_server->requests().contains(archivePath(QStringLiteral("1.1.0"))));
    QVERIFY(m_engine->prompt()->installOnQuit());
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->stagedVersion(), QStringLiteral("1.1.0"), 15000);
    QVERIFY(m_server->requests().contains(archivePath(QStringLiteral("1.1.0"))));
    QTest::qWait(500);
    QCOMPARE(notifyCalls().size(), toldBefore); // the person knows: nothing to tell
}

// A critical update found by a check on the schedule is told of once: not again at the next check,
// nor after a restart.
void DesktopMannersTest::aCriticalUpdateFoundOnTheScheduleIsToldOnce()
{
    // The mock outlives a test, so the metered state left by the one before has to be overwritten.
    setMetered(No);
    serveRelease(QStringLiteral("1.2.0"), "<upd:criticalUpdate/>");
    const qsizetype toldBefore = notifyCalls().size();
    m_engine->checkNow(true);
    waitForCheck();
    QTRY_COMPARE_WITH_TIMEOUT(notifyCalls().size(), toldBefore + 1, 5000);
    QVERIFY2(
        notifyCalls().last().contains(QStringLiteral("\"A critical update for Solvane Demo\" \"Version 1.2.0 "
                                                     "fixes a critical problem. Install it as soon as you can.\"")),
        qPrintable(notifyCalls().last()));
    // The same engine checks again, and then a new one does. The two share the settings and cache
    // folder, so the memory of having told must outlive the engine object.
    m_engine->checkNow(true);
    waitForCheck();
    m_events.reset();
    m_engine = makeEngine();
    m_engine->checkNow(true);
    waitForCheck();
    QTest::qWait(500);
    QCOMPARE(notifyCalls().size(), toldBefore + 1);
    // A check the person sees shows the dialog: no notification needed.
    serveRelease(QStringLiteral("1.3.0"), "<upd:criticalUpdate/>");
    // Version 1.3.0 has not been told of before, so the silence checked below cannot come from the
    // memory of 1.2.0.
    m_engine->checkNow(false);
    waitForCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable, 5000);
    QTest::qWait(500);
    QCOMPARE(notifyCalls().size(), toldBefore + 1);
}

int main(int argc, char **argv)
{
    // Created before the test object, so it is also destroyed after the fixture and its bus.
    QGuiApplication application(argc, argv);
    DesktopMannersTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopmanners.moc"
