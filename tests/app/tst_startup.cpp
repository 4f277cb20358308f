/*
 * Runs startUp() to its end against a feed server on loopback, then looks at the engine's root
 * objects, the facility's state and the requests the server received. Each case makes its facility
 * with makeFacility(), over one settings file and one cache path in a temporary folder that lasts
 * for the whole run. init() empties the settings before each test, so what one test stored does
 * not steer the next.
 */
#include "AwaitTask.h"
#include "LoopbackHttpServer.h"
#include "Startup.h"

#include <QQmlApplicationEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <SolvaneUpdates/UpdateFacility.h>

// Keeps the statically linked QML module in the program, so that the engine can load the page from
// it.
Q_IMPORT_QML_PLUGIN(Solvane_AppPlugin)

using Solvane::UpdateFacility;
using Solvane::UpdatePrompt;

// The start-up routine with a real facility and a real feed server: the facility is configured
// before the page exists, and the page never waits for the network.
class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void configuresUpdatesThenShowsThePage();
    void refusedCallEndsStartUpWithoutAPage();
    void everyStartRepeatsTheConfiguration();
    void feedAddressIsTheBuildSettingsServer();

private:
    std::unique_ptr<UpdateFacility> makeFacility();

    QTemporaryDir m_folder;
    std::unique_ptr<QSettings> m_settings;
};

void StartupTest::init()
{
    m_settings = std::make_unique<QSettings>(m_folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_settings->clear();
}

std::unique_ptr<UpdateFacility> StartupTest::makeFacility()
{
    UpdateFacility::Options options;
    options.applicationName = QStringLiteral("Solvane Demo");
    options.runningVersion = QStringLiteral("1.0.0");
    options.showDialogs = false;
    // The facility gets a plain pointer, so m_settings must outlive it. The facilities are locals
    // of the tests, gone before init() replaces the settings.
    options.settings = m_settings.get();
    options.cacheFolder = m_folder.filePath(QStringLiteral("cache"));
    return std::make_unique<UpdateFacility>(options);
}

void StartupTest::configuresUpdatesThenShowsThePage()
{
    LoopbackHttpServer server;
    // The feed has no items, and its answer is held back for longer than the page should need.
    server.serve(QStringLiteral("/dist/appcast.xml"), { .body = "<rss><channel/></rss>", .delayMs = 5000 });
    auto facility = makeFacility();
    QQmlApplicationEngine engine;
    awaitTask(startUp(engine, *facility, server.url(QStringLiteral("/dist/appcast.xml")).toString()));

    // The page is up while the server is still taking its five seconds.
    QCOMPARE(engine.rootObjects().size(), 1);
    QVERIFY(facility->isChecking());
    QCOMPARE(facility->prompt()->stage(), UpdatePrompt::Checking);
    // Retried, since the page may be up before the request has reached the server.
    QTRY_COMPARE(server.requests(), QStringList { QStringLiteral("/dist/appcast.xml") });
}

void StartupTest::refusedCallEndsStartUpWithoutAPage()
{
    LoopbackHttpServer server;
    auto facility = makeFacility();
    QQmlApplicationEngine engine;
    QUrl feed = server.url(QStringLiteral("/dist/appcast.xml"));
    // Only the scheme differs from an address that works, so nothing else can explain the refusal.
    feed.setScheme(QStringLiteral("ftp"));
    QVERIFY_THROWS_EXCEPTION(UpdateCallRefused, awaitTask(startUp(engine, *facility, feed.toString())));
    QVERIFY(engine.rootObjects().isEmpty());
    QVERIFY(!facility->isChecking()); // no check was asked for
    // Gives a stray request time to arrive before its absence is checked.
    QTest::qWait(50);
    QVERIFY(server.requests().isEmpty());
}

void StartupTest::everyStartRepeatsTheConfiguration()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/dist/appcast.xml"), { .body = "<rss><channel/></rss>" });
    const QString feed = server.url(QStringLiteral("/dist/appcast.xml")).toString();
    for (int start = 1; start <= 2; ++start) {
        // The facility and engine are new in each round while the settings carry over, as between
        // two starts of the program.
        auto facility = makeFacility();
        QQmlApplicationEngine engine;
        awaitTask(startUp(engine, *facility, feed));
        QTRY_VERIFY(!facility->isChecking());
        QCOMPARE(server.requests().size(), start); // the immediate check, though the last was moments ago
        QCOMPARE(facility->prompt()->stage(), UpdatePrompt::UpToDate);
    }
}

void StartupTest::feedAddressIsTheBuildSettingsServer()
{
    // The build passes the server as a string literal, which the compiler joins to the path.
    QCOMPARE(updateFeedAddress, QStringLiteral(EXPECTED_UPDATE_SERVER "/dist/appcast.xml"));
    QCOMPARE(updateCheckIntervalSeconds, 3600);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
