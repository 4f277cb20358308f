#include "AwaitTask.h"
#include "EndsWithTest.h"
#include "FeedSignature.h"
#include "InstallLock.h"
#include "LoopbackHttpServer.h"
#include "ReleaseFixture.h"
#include "TlsWebServer.h"
#include "UpdateEngine.h"
#include "UpdateException.h"

#include <csignal>
#include <memory>
#include <optional>
#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Solvane_Updates_DialogsPlugin)
Q_IMPORT_QML_PLUGIN(Solvane_MaterialPlugin)

using namespace std::chrono_literals;

namespace {

const QString kFeedPath = QStringLiteral("/dist/appcast.xml");

QByteArray appcast(const QByteArray &items)
{
    return R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)" + items
        + "</channel></rss>";
}

QByteArray release(const QByteArray &version, const QByteArray &extra = {})
{
    return "<item><title>" + version + "</title><upd:version>" + version + "</upd:version>" + extra
        + R"(<enclosure url="https://updates.example.org/app-)" + version + R"(.tar.gz" length="10"/></item>)";
}

} // namespace

// The engine as the application uses it, against a real feed server on loopback, with a
// clock the test moves and settings in a folder of its own.
class UpdateEngineTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusesBadCalls_data();
    void refusesBadCalls();
    void acceptsGoodCalls_data();
    void acceptsGoodCalls();
    void foregroundCheckEndsInTheRightDialog_data();
    void foregroundCheckEndsInTheRightDialog();
    void checkNowDoesNotWaitForTheNetwork();
    void checksAskedForTogetherJoin();
    void backgroundCheckIsSilentUnlessThereIsAnUpdate();
    void skippedVersionStaysQuietUntilANewerOne();
    void criticalUpdateIgnoresTheSkip();
    void scheduleChecksHourlyAcrossRestarts();
    void aBusyServerIsNotAskedBeforeItSays_data();
    void aBusyServerIsNotAskedBeforeItSays();
    void immediateCheckCountsForTheSchedule();
    void releaseNotesAreSanitisedAndFetchNothing();
    void releaseNotesFromTheirLink();
    void cancelAbandonsTheCheck();
    void dialogAnswersByKeyboardAndMouse();
    void installThatCannotGoAheadSaysWhyAndOffersTheDownloadPage_data();
    void installThatCannotGoAheadSaysWhyAndOffersTheDownloadPage();
    void deeplyNestedFeedsFailWithoutTakingTheProcessDown_data();
    void deeplyNestedFeedsFailWithoutTakingTheProcessDown();
    void shownReleaseNotesMakeNoRequest();
    void signedFeedIsVerifiedAndFresh_data();
    void signedFeedIsVerifiedAndFresh();
    void backgroundCheckReportsAnUnverifiedFeedQuietly();
    void linkedNotesOnlyWithTheSignedHash_data();
    void linkedNotesOnlyWithTheSignedHash();
    void followsAKeyRotationThenRefusesTheOldKey();
    void offerSaysWhatTheInstallDownloads_data();
    void offerSaysWhatTheInstallDownloads();
    void publisherControlsDecideWhatIsOffered_data();
    void publisherControlsDecideWhatIsOffered();
    void versionsOfOtherFormsAreOrderedOrNamed_data();
    void versionsOfOtherFormsAreOrderedOrNamed();
    void rolloutGroupIsDrawnOnceAndKept();
    void installsOnQuit_data();
    void installsOnQuit();
    void aPersonsAnswerGoesBeforeAnAutomaticUpdate();
    void aWithdrawnReleaseIsNotInstalled_data();
    void aWithdrawnReleaseIsNotInstalled();
    void workUnderWayEndsWithTheFacility();
    void anEndedApplicationInstallsWhatWasStaged_data();
    void anEndedApplicationInstallsWhatWasStaged();
    void goesThroughTheDesktopsProxy_data();
    void goesThroughTheDesktopsProxy();
    void checksOnlyForAChangedFeed();
    void eachFeedHasItsOwnNewestStamp();
    void anInstallationAnotherProgramUpdatesIsOnlyTold();

private:
    std::unique_ptr<UpdateEngine> makeEngine(bool showDialogs = false);
    std::unique_ptr<UpdateEngine> makeEngine(
        bool showDialogs, const QString &installFolder, const QByteArray &publicKey);
    void serveFeed(const QByteArray &body) { m_server->serve(kFeedPath, { .body = body }); }
    // Serves the archive of the application at `version`, signed with `archiveKey` (a signature of
    // other bytes when forged), and returns its feed item with `extra` in it.
    QByteArray servedRelease(const QString &version, const SigningKey &archiveKey, const QByteArray &extra = {},
        int trickleMs = 0, bool forged = false);
    void waitForCheck();
    // An engine for the application at `root`, whose signed feed offers `item`, staged with
    // "Install on Quit" from its offer.
    void stageOnQuit(const QString &root, const QByteArray &item);
    QStringList events() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<UpdateEngine> m_engine;
    std::unique_ptr<QSignalSpy> m_events;
    SigningKey m_key = SigningKey::generate();
    QStringList m_channels; // followed by the facilities made next
    bool m_relaunch = true; // whether those start an installed version
    QString m_runningVersion; // the version those run
};

void UpdateEngineTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    m_server = std::make_unique<LoopbackHttpServer>();
    m_channels.clear();
    m_relaunch = true;
    m_runningVersion = QStringLiteral("1.0.0");
    m_engine = makeEngine();
}

void UpdateEngineTest::cleanup()
{
    m_events.reset();
    m_engine.reset();
    m_server.reset();
    m_settings.reset();
    m_folder.reset();
}

std::unique_ptr<UpdateEngine> UpdateEngineTest::makeEngine(bool showDialogs)
{
    return makeEngine(showDialogs, {}, {});
}

std::unique_ptr<UpdateEngine> UpdateEngineTest::makeEngine(
    bool showDialogs, const QString &installFolder, const QByteArray &publicKey)
{
    UpdateEngine::Options options { QStringLiteral("Solvane Demo"), m_runningVersion,
        SystemIdentity { QStringLiteral("linux"), QStringLiteral("6.1.0") } };
    options.limits.stall = 2000ms;
    options.limits.total = 5000ms;
    options.showDialogs = showDialogs;
    options.installFolder = installFolder;
    options.publicKey = publicKey;
    options.channels = m_channels;
    options.relaunch = m_relaunch;
    options.cacheFolder = m_folder->filePath(QStringLiteral("cache"));
    options.quitApplication = [] { QFAIL("nothing was installed, so nothing should quit"); };
    auto engine = std::make_unique<UpdateEngine>(*m_clock, *m_settings, options);
    m_events = std::make_unique<QSignalSpy>(engine.get(), &UpdateEngine::updateEvent);
    return engine;
}

QByteArray UpdateEngineTest::servedRelease(
    const QString &version, const SigningKey &archiveKey, const QByteArray &extra, int trickleMs, bool forged)
{
    const QByteArray archive = makeTarGz(applicationFolder(version));
    const QString path = QStringLiteral("/app-%1.tar.gz").arg(version);
    m_server->serve(path, { .body = archive, .contentType = "application/gzip", .trickleMs = trickleMs });
    return "<item><upd:version>" + version.toUtf8() + "</upd:version>" + extra + "<enclosure url=\""
        + m_server->url(path).toEncoded() + "\" length=\"" + QByteArray::number(archive.size())
        + "\" upd:edSignature=\"" + archiveKey.signBase64(forged ? archive + "x" : archive) + "\"/></item>";
}

void UpdateEngineTest::waitForCheck()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->isChecking(), 10000);
}

void UpdateEngineTest::stageOnQuit(const QString &root, const QByteArray &item)
{
    serveFeed(signFeed(appcast(item), { m_key }, m_clock->now(), m_clock->now().addDays(14)));
    m_engine = makeEngine(false, root, m_key.publicKeyBase64);
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    QTRY_COMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    m_engine->prompt()->installOnQuit();
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->stagedVersion(), QStringLiteral("2.0"), 15000);
}

QStringList UpdateEngineTest::events() const
{
    QStringList names;
    for (const QList<QVariant> &event : *m_events)
        names.append(event.constFirst().toString());
    return names;
}

void UpdateEngineTest::refusesBadCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::newRow("malformed address") << "feed"
                                       << "http://[::1"
                                       << "is not a valid web address";
    QTest::newRow("relative address") << "feed"
                                      << "/dist/appcast.xml"
                                      << "is not a valid web address";
    QTest::newRow("ftp") << "feed"
                         << "ftp://updates.example.org/dist/appcast.xml"
                         << "must use https, not ftp";
    QTest::newRow("http to another host") << "feed"
                                          << "http://updates.example.org/dist/appcast.xml"
                                          << "plain http is only allowed to this computer";
    QTest::newRow("user info") << "feed"
                               << "https://me:secret@updates.example.org/dist/appcast.xml"
                               << "must not carry a user name or password";
    QTest::newRow("interval -1") << "interval"
                                 << "-1"
                                 << "A check interval of -1 seconds is refused";
    QTest::newRow("interval 59") << "interval"
                                 << "59"
                                 << "A check interval of 59 seconds is refused";
    QTest::newRow("interval 3599") << "interval"
                                   << "3599"
                                   << "from 3600 to 31622400 seconds";
    // Counted in milliseconds, these wrapped around to a check every few seconds.
    QTest::newRow("interval a day past a year") << "interval"
                                                << "31708800"
                                                << "from 3600 to 31622400 seconds";
    QTest::newRow("interval 2^53") << "interval"
                                   << "9007199254740992"
                                   << "A check interval of 9007199254740992 seconds is refused";
    QTest::newRow("interval INT64_MAX") << "interval"
                                        << "9223372036854775807"
                                        << "A check interval of 9223372036854775807 seconds is refused";
    QTest::newRow("check with no feed") << "check"
                                        << ""
                                        << "No update feed address is set";
}

void UpdateEngineTest::refusesBadCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    try {
        if (call == u"feed")
            m_engine->setFeedAddress(QUrl(argument));
        else if (call == u"interval")
            m_engine->setCheckInterval(argument.toLongLong());
        else
            m_engine->checkNow(false);
        QFAIL("the call was accepted");
    } catch (const UpdateException &error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(events().isEmpty());
}

void UpdateEngineTest::acceptsGoodCalls_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("argument");
    QTest::newRow("https") << "feed"
                           << "https://updates.example.org/dist/appcast.xml";
    QTest::newRow("http to 127.0.0.1") << "feed"
                                       << "http://127.0.0.1:8765/dist/appcast.xml";
    QTest::newRow("http to 127.1.2.3") << "feed"
                                       << "http://127.1.2.3/dist/appcast.xml";
    QTest::newRow("http to localhost") << "feed"
                                       << "http://localhost:8765/dist/appcast.xml";
    QTest::newRow("http to ::1") << "feed"
                                 << "http://[::1]:8765/dist/appcast.xml";
    QTest::newRow("interval 0") << "interval"
                                << "0";
    QTest::newRow("interval 3600") << "interval"
                                   << "3600";
    QTest::newRow("interval of a year (366 days)") << "interval"
                                                   << "31622400";
}

void UpdateEngineTest::acceptsGoodCalls()
{
    QFETCH(QString, call);
    QFETCH(QString, argument);
    if (call == u"feed")
        m_engine->setFeedAddress(QUrl(argument));
    else
        m_engine->setCheckInterval(argument.toLongLong());
}

void UpdateEngineTest::foregroundCheckEndsInTheRightDialog_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("message");
    using P = UpdatePrompt;
    QTest::newRow("newer version") << appcast(release("1.0.0") + release("1.2.0") + release("1.1.0")) << 200
                                   << int(P::UpdateAvailable) << "update-available"
                                   << "";
    QTest::newRow("same version") << appcast(release("1.0.0")) << 200 << int(P::UpToDate) << "update-not-available"
                                  << "Solvane Demo 1.0.0 is the newest version available.";
    QTest::newRow("no items") << appcast({}) << 200 << int(P::UpToDate) << "update-not-available"
                              << "";
    QTest::newRow("missing version") << appcast(R"(<item><title>9.0</title><enclosure url="https://e.org/a"/></item>)")
                                     << 200 << int(P::UpToDate) << "update-not-available"
                                     << "";
    QTest::newRow("other os only") << appcast(release("2.0", {}).replace("length=", "upd:os=\"windows\" length="))
                                   << 200 << int(P::UpToDate) << "update-not-available"
                                   << "";
    QTest::newRow("entity bomb") << QByteArray(
        R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;&a;">]><rss>&b;</rss>)")
                                 << 200 << int(P::CheckFailed) << "error"
                                 << "declares a document type";
    QTest::newRow("truncated") << appcast(release("2.0")).left(90) << 200 << int(P::CheckFailed) << "error"
                               << "The update feed is not a valid appcast: line 1, column";
    QTest::newRow("10 MiB") << QByteArray(10 * 1024 * 1024, ' ') << 200 << int(P::CheckFailed) << "error"
                            << "more than 4 MiB";
    QTest::newRow("404") << QByteArray("gone") << 404 << int(P::CheckFailed) << "error"
                         << "The update server answered 404 Not Found";
    QTest::newRow("500") << QByteArray("oops") << 500 << int(P::CheckFailed) << "error"
                         << "The update server answered 500";
}

void UpdateEngineTest::foregroundCheckEndsInTheRightDialog()
{
    QFETCH(QByteArray, feed);
    QFETCH(int, status);
    QFETCH(int, stage);
    QFETCH(QString, event);
    QFETCH(QString, message);
    m_server->serve(kFeedPath, { .status = status, .body = feed });
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    UpdatePrompt *prompt = m_engine->prompt();
    QCOMPARE(int(prompt->stage()), stage);
    QCOMPARE(events(), (QStringList { QStringLiteral("checking-for-update"), event }));
    QVERIFY2(prompt->message().contains(message), qPrintable(prompt->message()));
    if (stage == UpdatePrompt::UpdateAvailable) {
        QCOMPARE(prompt->newVersion(), QStringLiteral("1.2.0"));
        QCOMPARE(prompt->runningVersion(), QStringLiteral("1.0.0"));
    }
}

void UpdateEngineTest::checkNowDoesNotWaitForTheNetwork()
{
    m_server->serve(kFeedPath, { .body = appcast(release("2.0")), .delayMs = 1500 });
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    QVERIFY(m_engine->isChecking()); // taken up, not finished: the server has not answered yet
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Checking);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
}

void UpdateEngineTest::checksAskedForTogetherJoin()
{
    m_server->serve(kFeedPath, { .body = appcast(release("1.0.0")), .delayMs = 500 });
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(true);
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    m_engine->checkNow(false); // joins, and makes the running check show itself
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Checking);
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_server->requests(), QStringList { kFeedPath });
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpToDate);
    QCOMPARE(events().count(QStringLiteral("checking-for-update")), 1);
}

void UpdateEngineTest::backgroundCheckIsSilentUnlessThereIsAnUpdate()
{
    serveFeed(appcast(release("1.0.0")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    QCOMPARE(events().last(), QStringLiteral("update-not-available"));

    m_server->serve(kFeedPath, { .status = 500 });
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    QCOMPARE(events().last(), QStringLiteral("error"));

    serveFeed(appcast(release("1.1.0")));
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    QCOMPARE(events().last(), QStringLiteral("update-available"));
}

void UpdateEngineTest::skippedVersionStaysQuietUntilANewerOne()
{
    serveFeed(appcast(release("2.0")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    m_engine->prompt()->skipThisVersion();
    QCOMPARE(m_engine->skippedVersion(), QStringLiteral("2.0"));

    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    QCOMPARE(events().last(), QStringLiteral("update-not-available"));
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpToDate);
    QVERIFY(m_engine->prompt()->message().contains(QStringLiteral("You chose to skip version 2.0")));
    m_engine->prompt()->dismiss();

    serveFeed(appcast(release("2.0") + release("2.1")));
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    QCOMPARE(m_engine->prompt()->newVersion(), QStringLiteral("2.1"));
}

void UpdateEngineTest::criticalUpdateIgnoresTheSkip()
{
    m_settings->setValue(QStringLiteral("updates/skippedVersion"), QStringLiteral("2.0"));
    serveFeed(appcast(release("2.0", "<upd:criticalUpdate/>")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    QVERIFY(m_engine->prompt()->critical());
    m_engine->prompt()->skipThisVersion(); // not offered for a critical update, and ignored
    QCOMPARE(m_engine->skippedVersion(), QStringLiteral("2.0"));
}

void UpdateEngineTest::scheduleChecksHourlyAcrossRestarts()
{
    // A check that comes due waits a random delay of up to a tenth of the interval (CheckSchedule),
    // counted from when the schedule sees it due: from the end of each move of the clock.
    constexpr qint64 kLongestDelay = 360;
    serveFeed(appcast(release("1.0.0")));
    const QUrl feed = m_server->url(kFeedPath);
    m_engine->setFeedAddress(feed);
    m_engine->setCheckInterval(3600); // never checked before: due at once, after its delay
    m_clock->advance(kLongestDelay);
    waitForCheck();
    QCOMPARE(m_server->requests().size(), 1);

    m_clock->advance(3599);
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 1);
    m_clock->advance(1); // due: the check waits its delay
    m_clock->advance(kLongestDelay);
    waitForCheck();
    QCOMPARE(m_server->requests().size(), 2);

    // A restart half-way through the hour neither checks at once nor forgets the hour.
    m_clock->advance(1800);
    m_engine = makeEngine();
    m_engine->setFeedAddress(feed);
    m_engine->setCheckInterval(3600);
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 2);
    m_clock->advance(1800);
    m_clock->advance(kLongestDelay);
    waitForCheck();
    QCOMPARE(m_server->requests().size(), 3);

    // Waking after five hours of suspend: one check, not five.
    m_clock->advance(5 * 3600);
    m_clock->advance(kLongestDelay);
    waitForCheck();
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 4);

    // 0 turns the schedule off.
    m_engine->setCheckInterval(0);
    m_clock->advance(10 * 3600);
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 4);
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden); // scheduled checks are background checks
}

void UpdateEngineTest::aBusyServerIsNotAskedBeforeItSays_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<qint64>("pause"); // seconds the schedule keeps from the server
    QTest::newRow("429, seconds") << 429 << QByteArray("7200") << qint64(7200);
    QTest::newRow("503, an HTTP date") << 503 << QByteArray("Tue, 15 Dec 2026 12:00:00 GMT") << qint64(3 * 3600);
    QTest::newRow("503, a week: held to a day") << 503 << QByteArray("604800") << qint64(24 * 3600);
    QTest::newRow("500 with Retry-After: not a pause") << 500 << QByteArray("7200") << qint64(0);
}

// A scheduled check answered 429 or 503 with Retry-After asks again no sooner than it says (at
// most a day), then after a random delay of up to an interval.
void UpdateEngineTest::aBusyServerIsNotAskedBeforeItSays()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(qint64, pause);
    m_server->serve(kFeedPath, { .status = status, .headers = { { "Retry-After", retryAfter } } });
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(events().constLast(), QStringLiteral("error"));
    m_engine->setCheckInterval(3600);
    const qint64 asked = m_server->requests().size();
    // Until the pause ends, the hourly schedule asks nothing.
    const QDateTime answered = m_clock->now();
    while (m_clock->now().secsTo(answered.addSecs(pause)) > 1800) {
        m_clock->advance(1800);
        QTest::qWait(20);
        QCOMPARE(m_server->requests().size(), asked);
    }
    // Then it asks, within its delay: up to an interval after a pause, a tenth of one otherwise.
    m_clock->advance(m_clock->now().secsTo(answered.addSecs(std::max<qint64>(pause, 3600))));
    m_clock->advance(pause > 0 ? 3600 : 360);
    waitForCheck();
    QTRY_VERIFY(m_server->requests().size() > asked);
}

void UpdateEngineTest::immediateCheckCountsForTheSchedule()
{
    serveFeed(appcast(release("1.0.0")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    m_engine->setCheckInterval(3600);
    waitForCheck();
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 1);
}

void UpdateEngineTest::releaseNotesAreSanitisedAndFetchNothing()
{
    const QByteArray notes = "<![CDATA[<h2>New</h2><p>Faster <a href=\"javascript:alert(1)\">here</a> and "
                             "<a href=\"https://example.org/more\">more</a></p><img src=\""
        + m_server->url(QStringLiteral("/tracker.png")).toEncoded()
        + "\"><script>alert('x')</script><style>@import url(\""
        + m_server->url(QStringLiteral("/style.css")).toEncoded() + "\");</style><p style=\"background-image: url("
        + m_server->url(QStringLiteral("/bg.png")).toEncoded() + ")\">End</p>]]>";
    serveFeed(appcast(release("2.0", "<description>" + notes + "</description>")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    const QString shown = m_engine->prompt()->releaseNotes();
    QVERIFY(shown.contains(QStringLiteral("Faster")));
    QVERIFY(shown.contains(QStringLiteral("https://example.org/more")));
    for (const char *gone : { "<img", "javascript:", "alert", "tracker.png", "style.css", "bg.png" })
        QVERIFY2(!shown.contains(QLatin1String(gone)), gone);
    QTest::qWait(100);
    QCOMPARE(m_server->requests(), QStringList { kFeedPath });
}

void UpdateEngineTest::releaseNotesFromTheirLink()
{
    m_server->serve(QStringLiteral("/notes.txt"), { .body = "Fixed <everything>", .contentType = "text/plain" });
    serveFeed(appcast(release("2.0",
        "<upd:releaseNotesLink>" + m_server->url(QStringLiteral("/notes.txt")).toEncoded()
            + "</upd:releaseNotesLink>")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    QTRY_VERIFY(m_engine->prompt()->releaseNotes().contains(QStringLiteral("Fixed &lt;everything&gt;")));
}

void UpdateEngineTest::cancelAbandonsTheCheck()
{
    m_server->serve(kFeedPath, { .body = appcast(release("2.0")), .delayMs = 3000 });
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    QTRY_COMPARE(m_server->requests().size(), 1);
    m_engine->prompt()->cancel();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine->isChecking(), 1000); // abandoned, not waited out
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
}

void UpdateEngineTest::dialogAnswersByKeyboardAndMouse()
{
    m_engine = makeEngine(true);
    serveFeed(appcast(release("2.0")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    auto *window = qobject_cast<QQuickWindow *>([] {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->title() == QStringLiteral("Software Update"))
                return w;
        return static_cast<QWindow *>(nullptr);
    }());
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto text = [window](const char *name) {
        return window->findChild<QQuickItem *>(QLatin1String(name))->property("text").toString();
    };
    QCOMPARE(text("updateMessage"), QStringLiteral("Solvane Demo 2.0 is available; you have 1.0.0."));

    // Escape is "Remind Me Later": the window goes, nothing is skipped.
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(m_engine->skippedVersion().isEmpty());

    // Shown again; a click on "Skip This Version" skips it.
    m_engine->checkNow(false);
    waitForCheck();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *skip = window->findChild<QQuickItem *>(QStringLiteral("skipButton"));
    QVERIFY(skip && skip->isVisible());
    QTest::mouseClick(
        window, Qt::LeftButton, Qt::NoModifier, skip->mapToScene({ skip->width() / 2, skip->height() / 2 }).toPoint());
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(m_engine->skippedVersion(), QStringLiteral("2.0"));

    // A failure says why, in words.
    m_server->serve(kFeedPath, { .status = 404 });
    m_engine->checkNow(false);
    waitForCheck();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(text("updateMessage").startsWith(QStringLiteral("The update server answered 404 Not Found")));
    QCOMPARE(text("updateHeadline"), QStringLiteral("Update check failed"));
    QTest::keyClick(window, Qt::Key_Return); // OK has the focus
    QTRY_VERIFY(!window->isVisible());
}

void UpdateEngineTest::installThatCannotGoAheadSaysWhyAndOffersTheDownloadPage_data()
{
    const QByteArray httpsPage("https://example.org/download");
    QTest::addColumn<bool>("withManifest");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<QByteArray>("enclosureExtra");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("downloadPage");
    // Refused before anything is downloaded: the page is offered, but only over https.
    QTest::newRow("folder without manifest")
        << false << true << httpsPage << QByteArray() << "was not installed from this application"
        << "https://example.org/download";
    QTest::newRow("build without a key") << true << false << httpsPage << QByteArray() << "this build has no update key"
                                         << "https://example.org/download";
    QTest::newRow("page over plain http") << false << true << QByteArray("http://127.0.0.1:1/download") << QByteArray()
                                          << "was not installed from this application"
                                          << "";
    // Failed once downloaded: nothing the feed says is offered.
    QTest::newRow("unsigned release") << true << true << httpsPage << QByteArray() << "the feed gives it no signature"
                                      << "";
    QTest::newRow("critical, forged signature")
        << true << true << httpsPage
        << QByteArray(" upd:criticalUpdate=\"1\" upd:edSignature=\"" + QByteArray(64, '\x07').toBase64() + "\"")
        << "its signature does not match"
        << "";
}

void UpdateEngineTest::installThatCannotGoAheadSaysWhyAndOffersTheDownloadPage()
{
    QFETCH(bool, withManifest);
    QFETCH(bool, withKey);
    QFETCH(QByteArray, link);
    QFETCH(QByteArray, enclosureExtra);
    QFETCH(QString, expected);
    QFETCH(QString, downloadPage);
    const QString root = m_folder->filePath(QStringLiteral("app"));
    QDir().mkpath(root);
    if (withManifest) {
        QFile manifest(QDir(root).filePath(QStringLiteral("solvane-manifest.json")));
        QVERIFY(manifest.open(QIODevice::WriteOnly));
        manifest.write(R"({"name": "solvane-demo", "version": "1.0.0", "executable": "solvane-demo", "files": []})");
    }
    m_engine = makeEngine(false, root, withKey ? m_key.publicKeyBase64 : QByteArray());
    m_server->serve(QStringLiteral("/app.tar.gz"), { .body = "not signed", .contentType = "application/gzip" });
    const QByteArray feed = appcast("<item><upd:version>2.0</upd:version><link>" + link + "</link><enclosure url=\""
        + m_server->url(QStringLiteral("/app.tar.gz")).toEncoded() + "\" length=\"10\"" + enclosureExtra + "/></item>");
    serveFeed(withKey ? signFeed(feed, { m_key }, m_clock->now(), m_clock->now().addDays(14)) : feed);
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);

    m_engine->prompt()->installUpdate();
    QTRY_COMPARE(m_engine->prompt()->stage(), UpdatePrompt::InstallFailed);
    QVERIFY2(m_engine->prompt()->message().contains(expected), qPrintable(m_engine->prompt()->message()));
    QCOMPARE(m_engine->prompt()->downloadPage(), QUrl(downloadPage));
    QCOMPARE(m_engine->prompt()->canOpenDownloadPage(), !downloadPage.isEmpty());
    QVERIFY(!events().contains(QStringLiteral("before-quit-for-update")));
    QCOMPARE(QDir(m_folder->path()).entryList({ QStringLiteral(".app.update-*") }, QDir::AllEntries | QDir::Hidden),
        QStringList());
}

void UpdateEngineTest::deeplyNestedFeedsFailWithoutTakingTheProcessDown_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("shown");
    const auto nested = [](const QByteArray &open, const QByteArray &close, int depth) {
        return open.repeated(depth) + "x" + close.repeated(depth);
    };
    QTest::newRow("100,000 elements in a title")
        << appcast(release("2.0").replace("<title>2.0</title>", "<title>" + nested("<b>", "</b>", 100000) + "</title>"))
        << int(UpdatePrompt::CheckFailed) << "nests elements more than 32 deep";
    QTest::newRow("unclosed nesting in a version")
        << appcast("<item><upd:version>" + QByteArray("<v>").repeated(50000)) << int(UpdatePrompt::CheckFailed)
        << "nests elements more than 32 deep";
    QTest::newRow("5,000 nested tables in the notes") << appcast(release(
        "2.0", "<description><![CDATA[" + nested("<table><tr><td>", "</td></tr></table>", 5000) + "]]></description>"))
                                                      << int(UpdatePrompt::UpdateAvailable) << "<p>x</p>";
    QTest::newRow("100,000 nested divs in the notes") << appcast(
        release("2.0", "<description><![CDATA[" + QByteArray("<div>").repeated(100000) + "y]]></description>"))
                                                      << int(UpdatePrompt::UpdateAvailable) << "<p>y</p>";
}

void UpdateEngineTest::deeplyNestedFeedsFailWithoutTakingTheProcessDown()
{
    QFETCH(QByteArray, feed);
    QFETCH(int, stage);
    QFETCH(QString, shown);
    serveFeed(feed);
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(int(m_engine->prompt()->stage()), stage);
    const QString text
        = stage == UpdatePrompt::CheckFailed ? m_engine->prompt()->message() : m_engine->prompt()->releaseNotes();
    QVERIFY2(text.contains(shown), qPrintable(text.left(300)));
    QCOMPARE(events().constLast(),
        stage == UpdatePrompt::CheckFailed ? QStringLiteral("error") : QStringLiteral("update-available"));
}

void UpdateEngineTest::shownReleaseNotesMakeNoRequest()
{
    // Every way rich text can name something to fetch, pointed at the test's own server, which
    // counts what it is asked for.
    const auto at = [this](const char *path) { return m_server->url(QLatin1String(path)).toEncoded(); };
    const QByteArray notes = "<h2>New</h2><table background=\"" + at("/table-bg.png") + "\"><tr><td background=\""
        + at("/cell-bg.png") + "\" bgcolor=\"red\">Cell</td></tr></table><p style=\"background-image: url("
        + at("/p-bg.png") + ")\">Styled</p><div style=\"background: url(" + at("/div-bg.png")
        + ")\">Div</div><img src=\"" + at("/img.png") + "\"><p><a href=\"" + at("/page")
        + "\">a link</a></p><link rel=\"stylesheet\" href=\"" + at("/sheet.css") + "\">";
    m_engine = makeEngine(true);
    serveFeed(appcast(release("2.0", "<description><![CDATA[" + notes + "]]></description>")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    QWindow *window = nullptr;
    QTRY_VERIFY((window = [] {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->title() == QStringLiteral("Software Update") && w->isVisible())
                return w;
        return static_cast<QWindow *>(nullptr);
    }()));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString shown = m_engine->prompt()->releaseNotes();
    for (const char *kept : { "Cell", "Styled", "Div", "a link" })
        QVERIFY2(shown.contains(QLatin1String(kept)), kept);

    // The dialogs' engine fetches nothing, whatever asks it to.
    QQmlEngine *engine = qmlEngine(window);
    QVERIFY(engine);
    std::unique_ptr<QNetworkReply> reply(
        engine->networkAccessManager()->get(QNetworkRequest(m_server->url(QStringLiteral("/direct.png")))));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);

    for (int frame = 0; frame < 5; ++frame) {
        qobject_cast<QQuickWindow *>(window)->update();
        QTest::qWait(50);
    }
    QCOMPARE(m_server->requests(), QStringList { kFeedPath });
}

void UpdateEngineTest::signedFeedIsVerifiedAndFresh_data()
{
    QTest::addColumn<QString>("feed");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("shown");
    const int refused = UpdatePrompt::CheckFailed;
    const int offered = UpdatePrompt::UpdateAvailable;
    QTest::newRow("fresh signed feed") << "fresh" << offered << "2.0";
    QTest::newRow("refreshed feed, signed again later") << "refreshed" << offered << "2.0";
    QTest::newRow("unsigned feed in a build without a key") << "no key" << offered << "2.0";
    QTest::newRow("unsigned feed") << "unsigned" << refused << "could not be verified: it carries no signature";
    QTest::newRow("signed by another key") << "other key" << refused << "not signed by this application's publisher";
    QTest::newRow("version changed after signing") << "version" << refused << "or it was changed after signing";
    QTest::newRow("critical flag added after signing") << "critical" << refused << "or it was changed after signing";
    QTest::newRow("link changed after signing") << "link" << refused << "or it was changed after signing";
    QTest::newRow("signature moved to another feed") << "moved" << refused << "or it was changed after signing";
    QTest::newRow("malformed signature") << "malformed" << refused << "its signature is malformed";
    QTest::newRow("no signing time") << "unstamped" << refused << "does not say when it was signed";
    QTest::newRow("expired feed") << "expired" << refused
                                  << "the system clock says 15 December 2026, 09:00 UTC; the update feed is valid "
                                     "from 15 November 2026, 09:00 UTC to 29 November 2026, 09:00 UTC";
    QTest::newRow("replayed older feed, after a restart")
        << "replayed" << refused << "before the feed already seen here";
    QTest::newRow("replayed feed signed 800 ms before the one seen, after a restart")
        << "replayed 800 ms older" << refused << "before the feed already seen here";
    QTest::newRow("signed far in the future") << "future" << refused
                                              << "the system clock says 15 December 2026, 09:00 UTC; the update "
                                                 "feed is valid from 14 January 2027, 09:00 UTC";
    QTest::newRow("validity said twice") << "twice" << refused << "says more than once when it was signed";
    QTest::newRow("valid for years") << "years" << refused << "valid until 15 December 2031, 09:00 UTC, more than 366";
    QTest::newRow("a second channel") << "two channels" << refused << "more than one channel";
    QTest::newRow("five signatures") << "five signatures" << refused << "5 signatures, more than the 4";
    QTest::newRow("an empty signature comment") << "empty trailer" << refused << "it carries no signature";
    QTest::newRow("an archive's signature as the feed's")
        << "archive signature" << refused << "or it was changed after signing";
}

void UpdateEngineTest::signedFeedIsVerifiedAndFresh()
{
    QFETCH(QString, feed);
    QFETCH(int, stage);
    QFETCH(QString, shown);
    const QDateTime now = m_clock->now();
    const QByteArray plain
        = appcast(release("2.0", "<link>https://example.org/2.0</link><description>Faster</description>"));
    const auto signedAt = [&](const QDateTime &when) { return signFeed(plain, { m_key }, when, when.addDays(14)); };
    const auto check = [this](const QByteArray &body) {
        serveFeed(body);
        m_engine->checkNow(false);
        waitForCheck();
    };
    m_engine = makeEngine(false, {}, feed == u"no key" ? QByteArray() : m_key.publicKeyBase64);
    m_engine->setFeedAddress(m_server->url(kFeedPath));

    QByteArray body = signedAt(now);
    if (feed == u"refreshed") {
        check(signedAt(now.addDays(-2)));
        QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    } else if (feed.startsWith(u"replayed")) {
        const bool close = feed != u"replayed";
        check(body);
        QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
        m_engine = makeEngine(false, {}, m_key.publicKeyBase64); // a new run, same remembered state
        m_engine->setFeedAddress(m_server->url(kFeedPath));
        body = signedAt(close ? now.addMSecs(-800) : now.addSecs(-3600));
    } else if (feed == u"no key" || feed == u"unsigned") {
        body = plain;
    } else if (feed == u"other key") {
        body = signFeed(plain, { SigningKey::generate() }, now, now.addDays(14));
    } else if (feed == u"version") {
        body.replace("<upd:version>2.0</upd:version>", "<upd:version>3.0</upd:version>");
    } else if (feed == u"critical") {
        body.replace("</title>", "</title><upd:criticalUpdate/>");
    } else if (feed == u"link") {
        body.replace("https://example.org/2.0", "https://evil.example/2.0");
    } else if (feed == u"moved") {
        const QByteArray other = signFeed(appcast(release("3.0")), { m_key }, now, now.addDays(14));
        body = splitSignedFeed(other).signedBytes + feedSignatureTrailer(splitSignedFeed(body).signaturesBase64[0]);
    } else if (feed == u"malformed") {
        body = splitSignedFeed(body).signedBytes + feedSignatureTrailer("not*base64*at*all");
    } else if (feed == u"unstamped") {
        body = plain + feedSignatureTrailer(m_key.signBase64(feedSignedMessage(plain)));
    } else if (feed == u"expired") {
        body = signedAt(now.addDays(-30));
    } else if (feed == u"future") {
        body = signedAt(now.addDays(30));
    } else if (feed == u"twice") {
        body = signFeed(QByteArray(plain).replace("<item>", "<validUntil>2099-01-01T00:00:00Z</validUntil><item>"),
            { m_key }, now, now.addDays(14));
    } else if (feed == u"years") {
        body = signFeed(plain, { m_key }, now, now.addYears(5));
    } else if (feed == u"two channels") {
        body = signFeed(QByteArray(plain).replace("</channel>", "</channel><channel>" + release("3.0") + "</channel>"),
            { m_key }, now, now.addDays(14));
    } else if (feed == u"five signatures") {
        body = splitSignedFeed(body).signedBytes
            + feedSignatureTrailer(splitSignedFeed(body).signaturesBase64[0]).repeated(5);
    } else if (feed == u"empty trailer") {
        body = splitSignedFeed(body).signedBytes + "<!-- solvane-feed-signature -->\n";
    } else if (feed == u"archive signature") {
        // The same key signs archives: a signature over the feed's bytes as a file is not a feed's.
        const QByteArray bytes = splitSignedFeed(body).signedBytes;
        body = bytes + feedSignatureTrailer(m_key.signBase64(bytes));
    }
    m_events->clear();
    check(body);

    QCOMPARE(int(m_engine->prompt()->stage()), stage);
    if (stage == UpdatePrompt::UpdateAvailable) {
        QCOMPARE(m_engine->prompt()->newVersion(), shown);
        QCOMPARE(events().constLast(), QStringLiteral("update-available"));
    } else {
        QVERIFY2(m_engine->prompt()->message().contains(shown), qPrintable(m_engine->prompt()->message()));
        QCOMPARE(events(), (QStringList { QStringLiteral("checking-for-update"), QStringLiteral("error") }));
        QVERIFY(m_engine->prompt()->newVersion().isEmpty());
        QVERIFY(!m_engine->prompt()->canOpenDownloadPage());
    }
}

void UpdateEngineTest::backgroundCheckReportsAnUnverifiedFeedQuietly()
{
    m_engine = makeEngine(true, {}, m_key.publicKeyBase64);
    serveFeed(signFeed(appcast(release("2.0")), { m_key }, m_clock->now().addDays(-30), m_clock->now().addDays(-16)));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(events(), (QStringList { QStringLiteral("checking-for-update"), QStringLiteral("error") }));
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    QTest::qWait(100);
    for (QWindow *window : QGuiApplication::topLevelWindows())
        QVERIFY(!window->isVisible());
}

void UpdateEngineTest::linkedNotesOnlyWithTheSignedHash_data()
{
    QTest::addColumn<QByteArray>("hash");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("fetched");
    const QByteArray notes = "Fixed the frobnicator";
    QTest::newRow("hash fixed and matching")
        << QCryptographicHash::hash(notes, QCryptographicHash::Sha256).toHex() << "Fixed the frobnicator" << true;
    QTest::newRow("hash fixed, other notes served")
        << QCryptographicHash::hash("Other notes", QCryptographicHash::Sha256).toHex()
        << "they are not the notes the publisher signed" << true;
    QTest::newRow("no hash in the signed item") << QByteArray() << "" << false;
}

void UpdateEngineTest::linkedNotesOnlyWithTheSignedHash()
{
    QFETCH(QByteArray, hash);
    QFETCH(QString, shown);
    QFETCH(bool, fetched);
    m_server->serve(QStringLiteral("/notes.txt"), { .body = "Fixed the frobnicator", .contentType = "text/plain" });
    QByteArray fields = "<upd:releaseNotesLink>" + m_server->url(QStringLiteral("/notes.txt")).toEncoded()
        + "</upd:releaseNotesLink>";
    if (!hash.isEmpty())
        fields += "<upd:releaseNotesSha256>" + hash + "</upd:releaseNotesSha256>";
    m_engine = makeEngine(false, {}, m_key.publicKeyBase64);
    serveFeed(signFeed(appcast(release("2.0", fields)), { m_key }, m_clock->now(), m_clock->now().addDays(14)));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    if (fetched)
        QTRY_VERIFY2(
            m_engine->prompt()->releaseNotes().contains(shown), qPrintable(m_engine->prompt()->releaseNotes()));
    QTest::qWait(100);
    QCOMPARE(m_server->requests().contains(QStringLiteral("/notes.txt")), fetched);
    if (!fetched)
        QVERIFY(m_engine->prompt()->releaseNotes().isEmpty());
}

void UpdateEngineTest::followsAKeyRotationThenRefusesTheOldKey()
{
    const SigningKey oldKey = m_key;
    const SigningKey newKey = SigningKey::generate();
    const QString root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    const QDateTime now = m_clock->now();
    const auto offer = [&](const QString &version, const SigningKey &archiveKey, const QList<SigningKey> &feedKeys) {
        serveFeed(signFeed(appcast(servedRelease(version, archiveKey)), feedKeys, now, now.addDays(14)));
    };

    // An installation of `version` whose build trusts `key`.
    const auto installation = [&](const QString &version, const SigningKey &key) {
        UpdateEngine::Options options { QStringLiteral("Solvane Demo"), version,
            SystemIdentity { QStringLiteral("linux"), QStringLiteral("6.1.0") } };
        options.publicKey = key.publicKeyBase64;
        options.installFolder = root;
        options.relaunch = false;
        m_events.reset();
        m_engine = std::make_unique<UpdateEngine>(*m_clock, *m_settings, options);
        m_events = std::make_unique<QSignalSpy>(m_engine.get(), &UpdateEngine::updateEvent);
        m_engine->setFeedAddress(m_server->url(kFeedPath));
    };

    // The rotation release: its archive signed with the old key, its feed with both; it carries
    // (in its build) the new key.
    installation(QStringLiteral("1.0.0"), oldKey);
    offer(QStringLiteral("1.1.0"), oldKey, { oldKey, newKey });
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    m_engine->prompt()->installUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(events().contains(QStringLiteral("before-quit-for-update")), 20000);
    QCOMPARE(runProgram(QDir(root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.1.0"));

    // The installed 1.1.0 trusts the new key only: a feed of the old key alone is refused, one of
    // the new key is read.
    installation(QStringLiteral("1.1.0"), newKey);
    offer(QStringLiteral("1.2.0"), oldKey, { oldKey });
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::CheckFailed);
    QVERIFY(m_engine->prompt()->message().contains(QStringLiteral("not signed by this application's publisher")));
    offer(QStringLiteral("1.2.0"), newKey, { newKey });
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    QCOMPARE(m_engine->prompt()->newVersion(), QStringLiteral("1.2.0"));
}

void UpdateEngineTest::offerSaysWhatTheInstallDownloads_data()
{
    QTest::addColumn<QByteArray>("deltaFrom");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a delta from this version") << QByteArray("1.0.0") << true << "Download: 2 KiB";
    QTest::newRow("a delta from another version") << QByteArray("0.9.0") << true << "Download: 10 bytes";
    QTest::newRow("a build that installs nothing") << QByteArray("1.0.0") << false << "";
}

void UpdateEngineTest::offerSaysWhatTheInstallDownloads()
{
    QFETCH(QByteArray, deltaFrom);
    QFETCH(bool, withKey);
    QFETCH(QString, shown);
    m_engine = makeEngine(false, {}, withKey ? m_key.publicKeyBase64 : QByteArray());
    const QByteArray feed = appcast(release("2.0",
        "<upd:deltas><enclosure url=\"https://updates.example.org/app.delta\" length=\"2048\" upd:deltaFrom=\""
            + deltaFrom + "\" upd:edSignature=\"AAAA\"/></upd:deltas>"));
    serveFeed(withKey ? signFeed(feed, { m_key }, m_clock->now(), m_clock->now().addDays(14)) : feed);
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    QCOMPARE(m_engine->prompt()->downloadSizeText(), shown);
}

// Items as publishers write them with solvane-release: published at the test clock's start.
namespace {

QByteArray controlled(const QByteArray &version, const QByteArray &controls,
    const QByteArray &pubDate = "Tue, 15 Dec 2026 09:00:00 +0000")
{
    return release(version, "<pubDate>" + pubDate + "</pubDate>" + controls);
}

QByteArray announcement(const QByteArray &version, const QByteArray &link)
{
    return "<item><title>" + version + "</title><upd:version>" + version
        + "</upd:version><upd:informationalUpdate/><link>" + link + "</link></item>";
}

} // namespace

void UpdateEngineTest::publisherControlsDecideWhatIsOffered_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QStringList>("channels");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("hoursLater");
    QTest::addColumn<QString>("offered"); // empty: up to date
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("page");
    const QStringList beta { QStringLiteral("beta") };
    const QByteArray betaAndStable = controlled("2.0b1", "<upd:channel>beta</upd:channel>") + controlled("1.5", {});
    QTest::newRow("channel: default build takes the stable item")
        << betaAndStable << QStringList() << 1 << 0 << "1.5" << false << "";
    QTest::newRow("channel: a beta build takes the beta item")
        << betaAndStable << beta << 1 << 0 << "2.0b1" << false << "";
    QTest::newRow("channel: another channel is never offered")
        << controlled("2.0", "<upd:channel>nightly</upd:channel>") << beta << 1 << 0 << "" << false << "";
    QTest::newRow("channel: in a namespace of its own")
        << QByteArray("<item xmlns:x=\"urn:other\"><title>2.0</title><upd:version>2.0</upd:version>"
                      "<x:channel>beta</x:channel>"
                      "<enclosure url=\"https://updates.example.org/a.tar.gz\" length=\"10\"/></item>")
        << QStringList() << 1 << 0 << "" << false << "";

    const QByteArray phased = controlled("2.0", "<upd:phasedRolloutInterval>3600</upd:phasedRolloutInterval>");
    QTest::newRow("phased: group 3 before its turn") << phased << QStringList() << 3 << 2 << "" << false << "";
    QTest::newRow("phased: group 3 at its turn") << phased << QStringList() << 3 << 3 << "2.0" << false << "";
    QTest::newRow("phased: group 1 after an hour") << phased << QStringList() << 1 << 1 << "2.0" << false << "";
    QTest::newRow("phased: group 7 the same day") << phased << QStringList() << 7 << 6 << "" << false << "";
    QTest::newRow("phased: a critical update is never held back")
        << controlled("2.0", "<upd:phasedRolloutInterval>3600</upd:phasedRolloutInterval><upd:criticalUpdate/>")
        << QStringList() << 7 << 0 << "2.0" << false << "";
    // What the rollout's start or step cannot be read from holds the release back, never lets it out
    // to every group at once.
    const QByteArray hour = "<upd:phasedRolloutInterval>3600</upd:phasedRolloutInterval>";
    QTest::newRow("phased: a date that cannot be read holds it back")
        << controlled("2.0", hour, "last Tuesday") << QStringList() << 1 << 24 * 30 << "" << false << "";
    QTest::newRow("phased: no date holds it back")
        << release("2.0", hour) << QStringList() << 1 << 24 * 30 << "" << false << "";
    QTest::newRow("phased: a wrong weekday holds it back") << controlled("2.0", hour, "Mon, 15 Dec 2026 09:00:00 +0000")
                                                           << QStringList() << 1 << 24 * 30 << "" << false << "";
    QTest::newRow("phased: an EST date is read in its zone")
        << controlled("2.0", hour, "Tue, 15 Dec 2026 04:00:00 EST") << QStringList() << 3 << 2 << "" << false << "";
    QTest::newRow("phased: an ISO 8601 date is read")
        << controlled("2.0", hour, "2026-12-15T09:00:00Z") << QStringList() << 3 << 2 << "" << false << "";
    QTest::newRow("phased: an interval of -0 cannot be read")
        << controlled("2.0", "<upd:phasedRolloutInterval>-0</upd:phasedRolloutInterval>") << QStringList() << 1
        << 24 * 30 << "" << false << "";
    QTest::newRow("phased: a second interval in another namespace")
        << controlled("2.0", hour + "<x:phasedRolloutInterval xmlns:x=\"urn:x\">0</x:phasedRolloutInterval>")
        << QStringList() << 1 << 24 * 30 << "" << false << "";
    QTest::newRow("phased: a second, later pubDate")
        << controlled("2.0", hour + "<x:pubDate xmlns:x=\"urn:x\">Tue, 15 Dec 2026 01:00:00 +0000</x:pubDate>")
        << QStringList() << 1 << 24 * 30 << "" << false << "";
    QTest::newRow("not phased, a field said twice: held back as the longest rollout") << controlled("2.0",
        "<upd:minimumSystemVersion>5.0</upd:minimumSystemVersion>"
        "<upd:minimumSystemVersion>7.0</upd:minimumSystemVersion>") << QStringList() << 1
                                                                                      << 24 * 30 << "" << false << "";
    QTest::newRow("phased: an empty interval cannot be read")
        << controlled("2.0", "<upd:phasedRolloutInterval> </upd:phasedRolloutInterval>") << QStringList() << 1
        << 24 * 30 << "" << false << "";
    QTest::newRow("critical, a field said twice: held back all the same")
        << controlled("2.0", "<upd:criticalUpdate/><x:version xmlns:x=\"urn:x\">2.1</x:version>") << QStringList() << 1
        << 24 * 30 << "" << false << "";
    QTest::newRow("a field said again, empty: held back")
        << controlled("2.0", "<upd:channel>beta</upd:channel><channel/>") << QStringList { QStringLiteral("beta") } << 1
        << 24 * 30 << "" << false << "";
    QTest::newRow("not phased, a field said twice alike: offered") << controlled("2.0",
        "<upd:channel></upd:channel><upd:minimumSystemVersion>5.0</upd:minimumSystemVersion>"
        "<upd:minimumSystemVersion>5.0</upd:minimumSystemVersion>") << QStringList()
                                                                   << 1 << 0 << "2.0" << false << "";
    QTest::newRow("phased: the release before it meanwhile")
        << phased + controlled("1.5", {}) << QStringList() << 5 << 1 << "1.5" << false << "";
    QTest::newRow("phased: an absurd interval waits a year a group, not forever")
        << controlled("2.0", "<upd:phasedRolloutInterval>9223372036854775807</upd:phasedRolloutInterval>")
        << QStringList() << 1 << 24 * 367 << "2.0" << false << "";

    QTest::newRow("phased: a GMT date is read as UTC") << controlled(
        "2.0", "<upd:phasedRolloutInterval>3600</upd:phasedRolloutInterval>", "Tue, 15 Dec 2026 09:00:00 GMT")
                                                       << QStringList() << 3 << 2 << "" << false << "";
    QTest::newRow("phased: an interval that cannot be read holds the release back")
        << controlled("2.0", "<upd:phasedRolloutInterval>99999999999999999999</upd:phasedRolloutInterval>")
        << QStringList() << 1 << 24 * 30 << "" << false << "";
    QTest::newRow("a critical fix goes before news of a release installed by hand")
        << controlled("3.0",
               "<upd:minimumAutoupdateVersion>2.0</upd:minimumAutoupdateVersion>"
               "<link>https://example.org/download/3.0</link>")
            + controlled("1.1", "<upd:criticalUpdate/>")
        << QStringList() << 1 << 0 << "1.1" << false << "";
    QTest::newRow("minimum autoupdate version above this one: by hand")
        << controlled("2.0",
               "<upd:minimumAutoupdateVersion>1.2</upd:minimumAutoupdateVersion>"
               "<link>https://example.org/download/2.0</link>")
        << QStringList() << 1 << 0 << "2.0" << true << "https://example.org/download/2.0";
    QTest::newRow("minimum autoupdate version this one: installed")
        << controlled("2.0", "<upd:minimumAutoupdateVersion>1.0.0</upd:minimumAutoupdateVersion>") << QStringList() << 1
        << 0 << "2.0" << false << "";
    QTest::newRow("informational, with its page")
        << announcement("2.0", "https://example.org/download/2.0") << QStringList() << 1 << 0 << "2.0" << true
        << "https://example.org/download/2.0";
    QTest::newRow("informational, with a plain http page: no page offered")
        << announcement("2.0", "http://example.org/download/2.0") << QStringList() << 1 << 0 << "2.0" << true << "";
    QTest::newRow("informational, of a channel not followed") << QByteArray(
        announcement("2.0", "https://example.org/")
            .replace("<upd:informationalUpdate/>", "<upd:informationalUpdate/><upd:channel>beta</upd:channel>"))
                                                              << QStringList() << 1 << 0 << "" << false << "";
}

// What a signed feed's publisher controls make the engine offer, on a real server, with the
// installation's rollout group set and the clock moved.
void UpdateEngineTest::publisherControlsDecideWhatIsOffered()
{
    QFETCH(QByteArray, items);
    QFETCH(QStringList, channels);
    QFETCH(int, group);
    QFETCH(int, hoursLater);
    QFETCH(QString, offered);
    QFETCH(bool, manual);
    QFETCH(QString, page);
    m_channels = channels;
    m_settings->setValue(QStringLiteral("updates/phasedRolloutGroup"), group);
    m_engine = makeEngine(false, {}, m_key.publicKeyBase64);
    m_clock->advance(qint64(hoursLater) * 3600);
    serveFeed(signFeed(appcast(items), { m_key }, m_clock->now(), m_clock->now().addDays(14)));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();

    UpdatePrompt *prompt = m_engine->prompt();
    if (offered.isEmpty()) {
        QCOMPARE(prompt->stage(), UpdatePrompt::UpToDate);
        QCOMPARE(events().last(), QStringLiteral("update-not-available"));
        return;
    }
    QCOMPARE(prompt->stage(), UpdatePrompt::UpdateAvailable);
    QCOMPARE(prompt->newVersion(), offered);
    QCOMPARE(prompt->manualInstall(), manual);
    QCOMPARE(prompt->downloadPage().toString(), page);
    QCOMPARE(m_settings->value(QStringLiteral("updates/phasedRolloutGroup")).toInt(), group);
    if (manual) {
        // Nothing is downloaded for a release installed by hand, whatever asks.
        const qsizetype requests = m_server->requests().size();
        prompt->installUpdate();
        QTest::qWait(200);
        QCOMPARE(prompt->stage(), UpdatePrompt::UpdateAvailable);
        QCOMPARE(m_server->requests().size(), requests);
    }
}

void UpdateEngineTest::versionsOfOtherFormsAreOrderedOrNamed_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("shown"); // the offered version, or the message
    const QByteArray shownAs24 = "<upd:shortVersionString>2.4</upd:shortVersionString>";
    QTest::newRow("a hyphenated build of a newer release is offered")
        << "1.0.0" << release("2.4-fba3a7f", shownAs24) << int(UpdatePrompt::UpdateAvailable) << "2.4";
    QTest::newRow("the release after its pre-release is offered")
        << "2.4-beta.2" << release("2.4-beta.10") + release("2.4+20261215", shownAs24)
        << int(UpdatePrompt::UpdateAvailable) << "2.4";
    QTest::newRow("a build of the running version is not newer")
        << "2.4" << release("2.4+20261215") << int(UpdatePrompt::UpToDate)
        << "Solvane Demo 2.4 is the newest version available.";
    QTest::newRow("a version that cannot be ordered is named")
        << "1.0.0" << release("2.0.1a", "<upd:shortVersionString>2.0.1a</upd:shortVersionString>")
        << int(UpdatePrompt::UpToDate)
        << "Solvane Demo 1.0.0 is the newest version available. The feed also lists version 2.0.1a, which could not "
           "be compared with this version and was not offered.";
    QTest::newRow("a running version that cannot be ordered fails the check")
        << "1.0.0 (build 7)" << release("2.0") << int(UpdatePrompt::CheckFailed)
        << "Updates cannot be checked for: this application's version \"1.0.0 (build 7)\" cannot be ordered against "
           "the versions of an update feed (it holds the character U+0020, where only letters, digits, \".\", \"-\" "
           "and \"+\" are read). Its publisher can give it a version such as 1.2.3, 1.2.3-beta.1 or 1.2.3+456";
}

// Feeds written by other tools give versions in forms of their own: the ones with one reading
// are ordered, the others are left out and named, and an application whose own version cannot
// be ordered is told so rather than that it is up to date.
void UpdateEngineTest::versionsOfOtherFormsAreOrderedOrNamed()
{
    QFETCH(QString, running);
    QFETCH(QByteArray, items);
    QFETCH(int, stage);
    QFETCH(QString, shown);
    m_runningVersion = running;
    m_engine = makeEngine(false, {}, m_key.publicKeyBase64);
    serveFeed(signFeed(appcast(items), { m_key }, m_clock->now(), m_clock->now().addDays(14)));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();

    UpdatePrompt *prompt = m_engine->prompt();
    QCOMPARE(int(prompt->stage()), stage);
    if (stage == UpdatePrompt::UpdateAvailable) {
        QCOMPARE(prompt->newVersion(), shown);
        QCOMPARE(events().constLast(), QStringLiteral("update-available"));
    } else {
        QCOMPARE(prompt->message(), shown);
        QCOMPARE(events().constLast(),
            stage == UpdatePrompt::UpToDate ? QStringLiteral("update-not-available") : QStringLiteral("error"));
    }
}

// Each installation draws its group once, keeps it across restarts, and draws again only when
// what is stored is not a group.
void UpdateEngineTest::rolloutGroupIsDrawnOnceAndKept()
{
    const QString key = QStringLiteral("updates/phasedRolloutGroup");
    serveFeed(appcast(release("0.9")));
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(true);
    waitForCheck();
    const int drawn = m_settings->value(key).toInt();
    QVERIFY2(drawn >= 1 && drawn <= 7, qPrintable(QString::number(drawn)));
    for (int restart = 0; restart < 3; ++restart) {
        m_engine = makeEngine();
        m_engine->setFeedAddress(m_server->url(kFeedPath));
        m_engine->checkNow(true);
        waitForCheck();
        QCOMPARE(m_settings->value(key).toInt(), drawn);
    }
    for (const QVariant &damaged : { QVariant(0), QVariant(8), QVariant(QStringLiteral("seven")) }) {
        m_settings->setValue(key, damaged);
        m_engine->checkNow(true);
        waitForCheck();
        const int redrawn = m_settings->value(key).toInt();
        QVERIFY2(redrawn >= 1 && redrawn <= 7, qPrintable(damaged.toString()));
    }
}

void UpdateEngineTest::installsOnQuit_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("critical");
    QTest::addColumn<bool>("dialogShown"); // the offer, or only the download's progress
    QTest::newRow("Install on Quit, from the offer") << false << false << false << true;
    QTest::newRow("automatic, on the schedule: no dialog") << true << true << false << false;
    QTest::newRow("automatic, the start-up check: no dialog") << true << false << false << false;
    QTest::newRow("automatic, a critical update: its dialog, then Install on Quit") << true << true << true << true;
}

// The update is downloaded and verified when asked (or found, with automatic updates), swapped in
// only when the application quits, and the next start says once what it was updated to.
void UpdateEngineTest::installsOnQuit()
{
    QFETCH(bool, automatic);
    QFETCH(bool, background);
    QFETCH(bool, critical);
    QFETCH(bool, dialogShown);
    const QString root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    const QByteArray installed = folderDigest(root);
    serveFeed(signFeed(
        appcast(servedRelease(QStringLiteral("2.0"), m_key, critical ? "<upd:criticalUpdate/>" : QByteArray())),
        { m_key }, m_clock->now(), m_clock->now().addDays(14)));

    // The answer is kept with the settings, as the dialog's check box sets it.
    m_engine = makeEngine(false, root, m_key.publicKeyBase64);
    m_engine->prompt()->setAutomaticUpdates(automatic);
    m_engine = makeEngine(false, root, m_key.publicKeyBase64);
    QCOMPARE(m_engine->prompt()->automaticUpdates(), automatic);
    QList<UpdatePrompt::Stage> stages;
    connect(m_engine->prompt(), &UpdatePrompt::changed, this, [&] { stages.append(m_engine->prompt()->stage()); });
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(background);
    waitForCheck();
    if (dialogShown) {
        QTRY_COMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
        m_engine->prompt()->installOnQuit();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->stagedVersion(), QStringLiteral("2.0"), 15000);
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    if (!dialogShown) {
        for (const UpdatePrompt::Stage stage : std::as_const(stages))
            QVERIFY2(stage == UpdatePrompt::Hidden || stage == UpdatePrompt::Checking, "a dialog was shown");
    }
    QVERIFY(events().contains(QStringLiteral("update-downloaded")));
    QCOMPARE(folderDigest(root), installed); // nothing changes before the quit
    // A later check does not offer it again: it is ready.
    m_engine->checkNow(false);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpToDate);
    QCOMPARE(m_engine->prompt()->message(),
        QStringLiteral("Solvane Demo 2.0 is ready and will be installed when you quit."));
    QCOMPARE(m_engine->stagedVersion(), QStringLiteral("2.0"));
    m_engine->prompt()->dismiss();

    // The quit.
    QVERIFY(m_engine->installStagedUpdate());
    QCOMPARE(events().last(), QStringLiteral("before-quit-for-update"));
    QCOMPARE(runProgram(QDir(root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 2.0"));
    QVERIFY(!m_engine->installStagedUpdate()); // once

    // The user's next start, of the new version: its start-up check says so, once.
    for (const QString &expected : { QStringLiteral("Solvane Demo was updated to version 2.0, the newest version "
                                                    "available."),
             QStringLiteral("Solvane Demo 2.0 is the newest version available.") }) {
        m_events.reset();
        m_engine.reset();
        m_runningVersion = QStringLiteral("2.0");
        m_engine = makeEngine(false, root, m_key.publicKeyBase64);
        m_engine->setFeedAddress(m_server->url(kFeedPath));
        m_engine->checkNow(false);
        waitForCheck();
        QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpToDate);
        QCOMPARE(m_engine->prompt()->message(), expected);
    }
}

// With automatic updates on, a staging that fails is shown from then on, a check's Cancel leaves a
// running staging alone, and a critical update's "Install Update" goes before it.
void UpdateEngineTest::aPersonsAnswerGoesBeforeAnAutomaticUpdate()
{
    const QString root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    const auto serveRelease = [this](const QString &version, bool critical, bool forged, int trickleMs) {
        serveFeed(signFeed(appcast(servedRelease(
                               version, m_key, critical ? "<upd:criticalUpdate/>" : QByteArray(), trickleMs, forged)),
            { m_key }, m_clock->now(), m_clock->now().addDays(14)));
    };
    m_relaunch = false;
    m_engine = makeEngine(false, root, m_key.publicKeyBase64);
    m_engine->prompt()->setAutomaticUpdates(true);
    m_engine->setFeedAddress(m_server->url(kFeedPath));

    // A forged archive: the quiet staging fails; the next check shows the offer instead of trying
    // again without a word.
    serveRelease(QStringLiteral("2.0"), false, true, 0);
    m_engine->checkNow(true);
    waitForCheck();
    QTRY_VERIFY(events().contains(QStringLiteral("error")));
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
    QCOMPARE(m_engine->stagedVersion(), QString());
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    m_engine->prompt()->remindMeLater();

    // A slow, genuine 2.1: a check asked for meanwhile, and cancelled, leaves its staging running.
    serveRelease(QStringLiteral("2.1"), false, false, 2);
    m_engine->checkNow(true);
    waitForCheck();
    QTRY_VERIFY(m_server->requests().contains(QStringLiteral("/app-2.1.tar.gz")));
    m_engine->checkNow(false);
    m_engine->prompt()->dismiss(); // Cancel on the check's progress
    waitForCheck();
    QTRY_COMPARE_WITH_TIMEOUT(m_engine->stagedVersion(), QStringLiteral("2.1"), 30000);

    // A critical 2.2 while a slow 2.3 stages quietly: "Install Update" ends that staging and installs.
    serveRelease(QStringLiteral("2.3"), false, false, 5);
    m_engine->checkNow(true);
    waitForCheck();
    QTRY_VERIFY(m_server->requests().contains(QStringLiteral("/app-2.3.tar.gz")));
    serveRelease(QStringLiteral("2.2"), true, false, 0);
    m_engine->checkNow(true);
    waitForCheck();
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    QVERIFY(m_engine->prompt()->critical());
    m_engine->prompt()->installUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(events().contains(QStringLiteral("before-quit-for-update")), 30000);
    QCOMPARE(runProgram(QDir(root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 2.2"));
}

void UpdateEngineTest::aWithdrawnReleaseIsNotInstalled_data()
{
    QTest::addColumn<QString>("afterOffer");
    QTest::addColumn<bool>("now"); // "Install Update"; else "Install on Quit", and then the quit
    QTest::addColumn<bool>("installed");
    for (const bool now : { false, true }) {
        const char *how = now ? "Install Update" : "Install on Quit";
        QTest::addRow("%s: a newer feed no longer lists it", how) << "withdrawn" << now << false;
        QTest::addRow("%s: a newer feed lists only an announcement in its place", how) << "announced" << now << false;
        QTest::addRow("%s: the feed that offered it has expired", how) << "expired" << now << false;
        QTest::addRow("%s: a newer feed lists another archive under its version", how) << "republished" << now << false;
        QTest::addRow("%s: another running copy accepted a newer feed", how) << "newer elsewhere" << now << false;
        QTest::addRow("%s: a newer feed lists it still", how) << "listed" << now << true;
        QTest::addRow("%s: a check that failed is no verdict", how) << "failed" << now << true;
    }
}

// A release is installed, at once or at the quit, only while the newest verified feed offers it
// and that feed is valid; a check that no longer finds the offer takes it off the prompt.
void UpdateEngineTest::aWithdrawnReleaseIsNotInstalled()
{
    QFETCH(QString, afterOffer);
    QFETCH(bool, now);
    QFETCH(bool, installed);
    const QString root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    const QByteArray before = folderDigest(root);
    const QByteArray offered = servedRelease(QStringLiteral("2.0"), m_key);
    if (now) {
        m_relaunch = false;
        serveFeed(signFeed(appcast(offered), { m_key }, m_clock->now(), m_clock->now().addDays(14)));
        m_engine = makeEngine(false, root, m_key.publicKeyBase64);
        m_engine->setFeedAddress(m_server->url(kFeedPath));
        m_engine->checkNow(false);
        waitForCheck();
        QTRY_COMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    } else {
        stageOnQuit(root, offered);
    }
    if (QTest::currentTestFailed())
        return;

    m_clock->advance(3600);
    const auto serveSigned = [this](const QByteArray &items) {
        serveFeed(signFeed(appcast(items), { m_key }, m_clock->now(), m_clock->now().addDays(14)));
    };
    if (afterOffer == u"withdrawn")
        serveSigned(release("1.0.0"));
    else if (afterOffer == u"announced")
        serveSigned("<item><upd:version>2.0</upd:version><upd:informationalUpdate/>"
                    "<link>https://updates.example.org/2.0</link></item>");
    else if (afterOffer == u"listed")
        serveSigned(offered);
    else if (afterOffer == u"republished")
        serveSigned(servedRelease(QStringLiteral("2.0"), m_key, {}, 0, true));
    else if (afterOffer == u"failed")
        m_server->serve(kFeedPath, { .status = 503 });
    if (afterOffer == u"newer elsewhere") {
        m_settings->setValue(UpdateEngine::newestFeedKey(m_server->url(kFeedPath), m_key.publicKeyBase64),
            m_clock->now().toString(Qt::ISODateWithMs)); // an hour after the one this copy verified
    } else if (afterOffer == u"expired") {
        m_clock->advance(15 * 24 * 3600);
    } else {
        m_engine->checkNow(true);
        waitForCheck();
    }

    if (now) {
        if (afterOffer == u"withdrawn")
            QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::Hidden);
        m_engine->prompt()->installUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->prompt()->stage() != UpdatePrompt::Downloading
                && m_engine->prompt()->stage() != UpdatePrompt::Installing,
            15000);
        QTRY_COMPARE_WITH_TIMEOUT(events().contains(QStringLiteral("before-quit-for-update")), installed, 15000);
    } else {
        QCOMPARE(m_engine->installStagedUpdate(), installed);
    }
    QCOMPARE(runProgram(QDir(root).filePath(QStringLiteral("solvane-demo"))),
        installed ? QStringLiteral("solvane-demo 2.0") : QStringLiteral("solvane-demo 1.0.0"));
    if (!installed) {
        QCOMPARE(folderDigest(root), before);
        QCOMPARE(m_engine->stagedVersion(), QString());
        // The staged folder is gone with it.
        QCOMPARE(QDir(m_folder->path())
                     .entryList({ QStringLiteral(".solvane-demo.update-*") }, QDir::AllEntries | QDir::Hidden),
            QStringList());
    }
}

// A check and a download still waiting on the network when the engine goes (as at the quit) end
// with it: nothing is left suspended, to resume later into an engine that is gone or to leak
// (the suite's sanitizer run sees either).
void UpdateEngineTest::workUnderWayEndsWithTheFacility()
{
    const QString root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    serveFeed(signFeed(appcast(servedRelease(QStringLiteral("2.0"), m_key, {}, 50)), { m_key }, m_clock->now(),
        m_clock->now().addDays(14)));
    m_engine = makeEngine(false, root, m_key.publicKeyBase64);
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    m_engine->prompt()->installOnQuit(); // a download that trickles
    QTRY_VERIFY(m_server->requests().contains(QStringLiteral("/app-2.0.tar.gz")));
    // And a check that the server holds up.
    m_server->serve(kFeedPath, { .body = appcast(release("2.1")), .delayMs = 30000 });
    m_engine->checkNow(true);
    QTRY_COMPARE(m_server->requests().count(kFeedPath), 2);
    QVERIFY(m_engine->isChecking());

    m_events.reset();
    m_engine.reset();
    QTest::qWait(200); // what the transfers left queued runs, and meets no facility
    QCOMPARE(folderDigest(root).isEmpty(), false);
    QCOMPARE(runProgram(QDir(root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.0.0"));
    QCOMPARE(
        QDir(m_folder->path()).entryList({ QStringLiteral(".solvane-demo.update-*") }, QDir::AllEntries | QDir::Hidden),
        QStringList());
}

void UpdateEngineTest::anEndedApplicationInstallsWhatWasStaged_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("atQuit"); // installed as it ends; else at the next start
    QTest::newRow("SIGTERM, as the session ends") << "SIGTERM" << true;
    QTest::newRow("SIGINT, Ctrl+C") << "SIGINT" << true;
    QTest::newRow("SIGHUP, its terminal gone") << "SIGHUP" << true;
    QTest::newRow("its X session ends (the session manager's logout)") << "session" << true;
    QTest::newRow("SIGKILL: installed at the next start") << "SIGKILL" << false;
    QTest::newRow("its X display gone: installed at the next start") << "display" << false;
    QTest::newRow("killed, then the kept release changed: removed, downloaded again") << "tampered" << false;
    QTest::newRow("killed, then a build with another key starts: removed") << "other key" << false;
    QTest::newRow("killed, then a build of other channels starts: removed, downloaded again")
        << "other channels" << false;
    QTest::newRow("killed, then another copy is installing at the next start: kept for the one after")
        << "locked" << false;
    QTest::newRow("killed, then the next start is asked to end as it installs: installed, then ended")
        << "asked to end" << false;
    QTest::newRow("SIGTERM twice in one turn of the event loop") << "SIGTERM twice" << true;
    QTest::newRow("killed, then started with Qt's options and bytes that are not UTF-8: relaunched with them")
        << "arguments" << false;
}

// A real process with the engine stages a release, and is then ended. One asked to end quits,
// which swaps the staged release in; one that ends otherwise leaves it staged, and the next start
// installs it (checked again first) and runs the new version without downloading anything.
void UpdateEngineTest::anEndedApplicationInstallsWhatWasStaged()
{
    QFETCH(QString, ending);
    QFETCH(bool, atQuit);
    const QString root = m_folder->filePath(QStringLiteral("solvane-demo"));
    const QString program = QDir(root).filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    serveFeed(signFeed(appcast(servedRelease(QStringLiteral("2.0"), m_key)), { m_key }, QDateTime::currentDateTimeUtc(),
        QDateTime::currentDateTimeUtc().addDays(14)));
    const QStringList arguments { root, m_server->url(kFeedPath).toString(), QString::fromLatin1(m_key.publicKeyBase64),
        m_folder->filePath(QStringLiteral("probe.ini")) };
    const auto downloads = [this] { return m_server->requests().count(QStringLiteral("/app-2.0.tar.gz")); };

    // An X server of its own, for the run that loses it and the one whose session ends; and for
    // that one, a session manager.
    QProcess display;
    QProcess sessionManager;
    QProcess application;
    const auto endDisplay = qScopeGuard([&display] {
        display.terminate();
        display.waitForFinished();
    });
    const bool onDisplay = ending == u"display" || ending == u"session";
    if (onDisplay) {
        endWithTest(display);
        display.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        QVERIFY(display.waitForStarted());
        QByteArray number;
        QTRY_VERIFY_WITH_TIMEOUT((number += display.readAllStandardOutput()).contains('\n'), 10000);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (ending == u"session") {
            endWithTest(sessionManager);
            sessionManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            sessionManager.start(QStringLiteral(SESSION_MANAGER_PROGRAM));
            QVERIFY(sessionManager.waitForStarted());
            QByteArray address;
            QTRY_VERIFY((address += sessionManager.readAllStandardOutput()).contains('\n'));
            QVERIFY2(address.startsWith("SESSION_MANAGER="), address);
            environment.insert(QStringLiteral("SESSION_MANAGER"), QString::fromLatin1(address.mid(16).trimmed()));
        }
        application.setProcessEnvironment(environment);
    }
    application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithTest(application);
    application.start(QStringLiteral(ENGINE_PROBE), onDisplay ? arguments + QStringList { "--display" } : arguments);
    QVERIFY(application.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += application.readAllStandardOutput()).contains("staged 2.0"), 20000);

    if (ending == u"display") {
        display.terminate();
        QVERIFY(display.waitForFinished(10000));
    } else if (ending == u"session") {
        QByteArray told;
        QTRY_VERIFY((told += sessionManager.readAllStandardOutput()).contains("registered"));
        sessionManager.write("logout\n");
        QVERIFY(sessionManager.waitForFinished(20000));
        QVERIFY((told += sessionManager.readAllStandardOutput()).contains("ended"));
        QCOMPARE(sessionManager.exitCode(), 0);
    } else if (ending == u"SIGTERM twice") {
        QVERIFY(::kill(pid_t(application.processId()), SIGTERM) == 0);
        QVERIFY(::kill(pid_t(application.processId()), SIGTERM) == 0);
    } else {
        const int signal = ending == u"SIGTERM" ? SIGTERM
            : ending == u"SIGINT"               ? SIGINT
            : ending == u"SIGHUP"               ? SIGHUP
                                                : SIGKILL;
        QVERIFY(::kill(pid_t(application.processId()), signal) == 0);
    }
    QVERIFY(application.waitForFinished(20000));
    if (atQuit) {
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);
        QCOMPARE(runProgram(program), QStringLiteral("solvane-demo 2.0"));
        return;
    }
    QCOMPARE(runProgram(program), QStringLiteral("solvane-demo 1.0.0"));
    const QStringList kept = QDir(m_folder->path())
                                 .entryList({ QStringLiteral(".solvane-demo.update-*") },
                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(kept.size(), 1);
    if (ending == u"tampered") {
        QFile changed(m_folder->filePath(kept.constFirst() + QStringLiteral("/unpacked/solvane-demo")));
        QVERIFY(changed.open(QIODevice::Append));
        changed.write("\necho tampered\n");
    }

    // The next start.
    QProcess next;
    endWithTest(next);
    QStringList nextArguments = arguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The new version's program writes down the arguments it was started with.
    const QString argumentsFile = m_folder->filePath(QStringLiteral("arguments"));
    if (ending == u"other key") {
        nextArguments[2] = QString::fromLatin1(SigningKey::generate().publicKeyBase64);
    } else if (ending == u"other channels") {
        environment.insert(QStringLiteral("SOLVANE_PROBE_CHANNELS"), QStringLiteral("beta"));
    } else if (ending == u"asked to end") {
        environment.insert(QStringLiteral("SOLVANE_PROBE_ASKED_TO_END"), QStringLiteral("1"));
    } else if (ending == u"arguments") {
        environment.insert(QStringLiteral("SOLVANE_ARGUMENTS_FILE"), argumentsFile);
    }
    next.setProcessEnvironment(environment);
    std::optional<InstallLock> otherInstall;
    if (ending == u"locked")
        otherInstall.emplace(root);
    if (ending == u"arguments") {
        // Made by the shell from bytes: QProcess would encode its arguments as UTF-8.
        const QByteArray command = "exec \"$0\" \"$@\" --display -platform offscreen \"$(printf '\\377\\376')\"";
        next.start(QStringLiteral("sh"),
            QStringList { QStringLiteral("-c"), QString::fromLatin1(command), QStringLiteral(ENGINE_PROBE) }
                + nextArguments);
    } else {
        next.start(QStringLiteral(ENGINE_PROBE), nextArguments);
    }
    QVERIFY(next.waitForStarted());
    const QString keptFolder = m_folder->filePath(kept.constFirst());
    if (ending == u"tampered" || ending == u"other channels") {
        QByteArray nextSaid;
        QTRY_VERIFY_WITH_TIMEOUT((nextSaid += next.readAllStandardOutput()).contains("staged 2.0"), 20000);
        QVERIFY(!QDir(keptFolder).exists());
        QCOMPARE(runProgram(program), QStringLiteral("solvane-demo 1.0.0"));
        QCOMPARE(downloads(), 2);
        next.kill();
        next.waitForFinished();
        return;
    }
    if (ending == u"other key" || ending == u"locked") {
        QByteArray nextSaid;
        QTRY_VERIFY_WITH_TIMEOUT((nextSaid += next.readAllStandardOutput()).contains("started"), 20000);
        QCOMPARE(QDir(keptFolder).exists(), ending == u"locked");
        QCOMPARE(runProgram(program), QStringLiteral("solvane-demo 1.0.0"));
        next.kill();
        next.waitForFinished();
        if (ending == u"other key")
            return;
        // Once the other install is over, the start after installs what was kept.
        otherInstall.reset();
        next.start(QStringLiteral(ENGINE_PROBE), nextArguments);
    }
    QVERIFY(next.waitForFinished(20000));
    if (ending == u"asked to end") {
        // Installed, then ended by the signal instead of becoming the new version.
        QCOMPARE(next.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QString::fromUtf8(next.readAllStandardOutput()).trimmed(), QString());
    } else {
        // The probe became the installed program, which says its version.
        QCOMPARE(QString::fromUtf8(next.readAllStandardOutput()).trimmed(), QStringLiteral("solvane-demo 2.0"));
    }
    QCOMPARE(runProgram(program), QStringLiteral("solvane-demo 2.0"));
    QCOMPARE(downloads(), 1);
    QVERIFY(!QDir(keptFolder).exists());
    if (ending == u"arguments") {
        QFile written(argumentsFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(),
            (nextArguments.join(QLatin1Char('\n')) + QStringLiteral("\n--display\n-platform\noffscreen\n")).toUtf8()
                + "\xff\xfe\n");
    }
}

// The newest feed accepted is remembered for each feed and key: a move to another feed (a beta one,
// signed earlier) is no replay, while an older copy of a feed already read still is.
void UpdateEngineTest::eachFeedHasItsOwnNewestStamp()
{
    const QString betaPath = QStringLiteral("/beta/appcast.xml");
    const auto serveAt = [this](const QString &path, const QDateTime &signedAt) {
        m_server->serve(
            path, { .body = signFeed(appcast(release("1.0.0")), { m_key }, signedAt, signedAt.addDays(14)) });
    };
    const auto check = [this](const QString &path) {
        m_events->clear();
        m_engine->setFeedAddress(m_server->url(path));
        m_engine->checkNow(true);
        waitForCheck();
        return events().isEmpty() ? QString() : events().constLast();
    };
    m_engine = makeEngine(false, {}, m_key.publicKeyBase64);
    serveAt(kFeedPath, m_clock->now());
    QCOMPARE(check(kFeedPath), QStringLiteral("update-not-available"));
    serveAt(betaPath, m_clock->now().addSecs(-3600));
    QCOMPARE(check(betaPath), QStringLiteral("update-not-available"));
    // Another engine of the application on the same settings, on the first feed.
    m_engine = makeEngine(false, {}, m_key.publicKeyBase64);
    serveAt(kFeedPath, m_clock->now().addSecs(-7200));
    QCOMPARE(check(kFeedPath), QStringLiteral("error"));
    QCOMPARE(check(betaPath), QStringLiteral("update-not-available"));
}

void UpdateEngineTest::goesThroughTheDesktopsProxy_data()
{
    QTest::addColumn<bool>("overTls");
    QTest::newRow("http_proxy: http to this machine") << false;
    QTest::newRow("https_proxy: https from nginx, tunnelled with CONNECT") << true;
}

// With the desktop's proxy set (http_proxy, https_proxy, as a session sets them), the check and the
// download go through that proxy: a real one from Debian, on loopback.
void UpdateEngineTest::goesThroughTheDesktopsProxy()
{
    QFETCH(bool, overTls);
    const QString tinyproxy = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
    if (tinyproxy.isEmpty())
        QSKIP("tinyproxy is not installed (scripts/install-deps installs it)");
    QTcpServer probe; // a free port for the proxy
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString log = m_folder->filePath(QStringLiteral("proxy.log"));
    QFile configuration(m_folder->filePath(QStringLiteral("proxy.conf")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nLogFile \"%2\"\nLogLevel Info\n"
                                       "MaxClients 20\nAllow 127.0.0.1\n")
                            .arg(port)
                            .arg(log)
                            .toUtf8());
    configuration.close();
    QProcess proxy;
    endWithTest(proxy);
    proxy.start(tinyproxy, { QStringLiteral("-d"), QStringLiteral("-c"), configuration.fileName() });
    QVERIFY(proxy.waitForStarted());
    QTRY_VERIFY(QFile(log).size() > 0); // listening
    const QByteArray variable = overTls ? "https_proxy" : "http_proxy";
    qputenv(variable, QStringLiteral("http://127.0.0.1:%1").arg(port).toLatin1());
    const auto restore = qScopeGuard([&proxy, &variable] {
        qunsetenv(variable);
        proxy.kill();
        proxy.waitForFinished();
    });

    const QString root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    QStringList expected;
    const TestAuthority authority;
    QTemporaryDir served;
    std::unique_ptr<TlsWebServer> nginx;
    if (overTls) {
        authority.trustInThisProcess();
        QVERIFY(QDir().mkpath(served.filePath(QStringLiteral("dist"))));
        nginx = std::make_unique<TlsWebServer>(TlsWebServer::Options { served.path(), &authority });
        const QByteArray archive = makeTarGz(applicationFolder(QStringLiteral("2.0")));
        const QByteArray item = "<item><upd:version>2.0</upd:version><enclosure url=\""
            + nginx->url(QStringLiteral("/dist/app-2.0.tar.gz")).toEncoded() + "\" length=\""
            + QByteArray::number(archive.size()) + "\" upd:edSignature=\"" + m_key.signBase64(archive) + "\"/></item>";
        const QByteArray feed = signFeed(appcast(item), { m_key }, m_clock->now(), m_clock->now().addDays(14));
        for (const auto &[name, content] :
            { std::pair { "dist/app-2.0.tar.gz", archive }, { "dist/appcast.xml", feed } }) {
            QFile file(served.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        m_engine = makeEngine(false, root, m_key.publicKeyBase64);
        m_engine->setFeedAddress(nginx->url(kFeedPath));
        m_engine->checkNow(false);
        waitForCheck();
        QTRY_COMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
        m_engine->prompt()->installOnQuit();
        QTRY_COMPARE_WITH_TIMEOUT(m_engine->stagedVersion(), QStringLiteral("2.0"), 15000);
        // Tunnelled: the proxy sees where to, never what.
        expected << QStringLiteral("CONNECT localhost:%1").arg(nginx->port());
        QTRY_COMPARE(nginx->requests().size(), 2);
    } else {
        stageOnQuit(root, servedRelease(QStringLiteral("2.0"), m_key));
        if (QTest::currentTestFailed())
            return;
        for (const QString &path : { kFeedPath, QStringLiteral("/app-2.0.tar.gz") })
            expected << QStringLiteral("GET ") + QString::fromLatin1(m_server->url(path).toEncoded());
    }

    QFile proxied(log);
    QVERIFY(proxied.open(QIODevice::ReadOnly));
    const QString requests = QString::fromUtf8(proxied.readAll());
    for (const QString &request : std::as_const(expected))
        QVERIFY2(requests.contains(request),
            qPrintable(request + QStringLiteral(" is not in the proxy's log:\n") + requests));
}

// A check sends the validators of the feed cached at the last one; an unchanged feed costs a
// "304 Not Modified", and the cached copy is verified again as a download is. A cached copy that is
// damaged, or no longer verifies, is dropped and the feed fetched in full.
void UpdateEngineTest::checksOnlyForAChangedFeed()
{
    const TestAuthority authority;
    authority.trustInThisProcess();
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("dist"))));
    const auto publish = [&](const QByteArray &version, const QDateTime &modified) {
        QFile feed(root.filePath(QStringLiteral("dist/appcast.xml")));
        QVERIFY(feed.open(QIODevice::WriteOnly));
        feed.write(signFeed(appcast(release(version)), { m_key }, m_clock->now(), m_clock->now().addDays(14)));
        QVERIFY(feed.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime published = QDateTime::currentDateTimeUtc().addSecs(-600);
    publish("2.0", published);
    TlsWebServer server({ root.path(), &authority });
    m_engine = makeEngine(false, {}, m_key.publicKeyBase64);
    m_engine->setFeedAddress(server.url(kFeedPath));
    const auto check = [&] {
        m_events->clear();
        m_engine->checkNow(true);
        waitForCheck();
        return m_events->isEmpty() ? QString() : events().constLast();
    };
    const auto lastRequest = [&](int count) {
        [&] { QTRY_COMPARE(server.requests().size(), count); }();
        return server.requests().constLast();
    };
    const QString kept = m_folder->filePath(QStringLiteral("cache/feed.xml"));

    QCOMPARE(check(), QStringLiteral("update-available"));
    QCOMPARE(lastRequest(1).status, 200);
    QCOMPARE(lastRequest(1).ifNoneMatch, QByteArray());
    QVERIFY(QFile::exists(kept));

    QCOMPARE(check(), QStringLiteral("update-available"));
    QCOMPARE(lastRequest(2).status, 304);
    QVERIFY(!lastRequest(2).ifNoneMatch.isEmpty());
    QCOMPARE(m_engine->prompt()->newVersion(), QStringLiteral("2.0"));

    // Damaged on disk: not sent as a copy the server might confirm.
    {
        QFile damaged(kept);
        QVERIFY(damaged.open(QIODevice::Append));
        damaged.write(" ");
    }
    QCOMPARE(check(), QStringLiteral("update-available"));
    QCOMPARE(lastRequest(3).status, 200);
    QCOMPARE(lastRequest(3).ifNoneMatch, QByteArray());

    // Another running copy accepted a newer feed than the one this server still has: the kept
    // copy no longer verifies (it would be a replay), so it goes and the feed is fetched in full,
    // which is refused for the same reason.
    m_settings->setValue(UpdateEngine::newestFeedKey(server.url(kFeedPath), m_key.publicKeyBase64),
        m_clock->now().addSecs(60).toString(Qt::ISODateWithMs));
    QCOMPARE(check(), QStringLiteral("error"));
    QCOMPARE(lastRequest(5).status, 200);
    QCOMPARE(server.requests().at(3).status, 304);
    QCOMPARE(lastRequest(5).ifNoneMatch, QByteArray());
    QVERIFY(!QFile::exists(kept));

    // A new feed is fetched whole.
    m_clock->advance(120);
    publish("3.0", published.addSecs(300));
    QCOMPARE(check(), QStringLiteral("update-available"));
    QCOMPARE(lastRequest(6).status, 200);
    QCOMPARE(m_engine->prompt()->newVersion(), QStringLiteral("3.0"));
}

// Inside a Snap (as inside a Flatpak, or for files of the system's packages) another program makes
// the updates: a new version is told of with where it comes from, and nothing is downloaded.
void UpdateEngineTest::anInstallationAnotherProgramUpdatesIsOnlyTold()
{
    const QString snap = m_folder->filePath(QStringLiteral("snap/solvane-demo/7"));
    const QString root = snap + QStringLiteral("/opt/solvane-demo");
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    qputenv("SNAP", snap.toLocal8Bit());
    qputenv("SNAP_NAME", "solvane-demo");
    const auto restore = qScopeGuard([] {
        qunsetenv("SNAP");
        qunsetenv("SNAP_NAME");
    });
    const QByteArray item = servedRelease(QStringLiteral("2.0"), m_key);
    serveFeed(signFeed(appcast(item), { m_key }, m_clock->now(), m_clock->now().addDays(14)));
    m_engine = makeEngine(false, root, m_key.publicKeyBase64);
    m_engine->setFeedAddress(m_server->url(kFeedPath));
    m_engine->checkNow(false);
    waitForCheck();
    UpdatePrompt *prompt = m_engine->prompt();
    QTRY_COMPARE(prompt->stage(), UpdatePrompt::UpdateAvailable);
    QCOMPARE(prompt->newVersion(), QStringLiteral("2.0"));
    QVERIFY(prompt->manualInstall());
    QVERIFY(!prompt->canOpenDownloadPage());
    QVERIFY2(prompt->message().contains(QLatin1String("its updates come through Snap")), qPrintable(prompt->message()));

    // Neither a person's answer nor automatic updates download it.
    prompt->setAutomaticUpdates(true);
    QVERIFY(!prompt->installUpdate());
    QVERIFY(!prompt->installOnQuit());
    m_engine->checkNow(true);
    waitForCheck();
    QTest::qWait(300);
    QVERIFY(!m_server->requests().contains(QStringLiteral("/app-2.0.tar.gz")));
    QCOMPARE(m_engine->stagedVersion(), QString());
    QCOMPARE(runProgram(QDir(root).filePath(QStringLiteral("solvane-demo"))), QStringLiteral("solvane-demo 1.0.0"));
}

QTEST_MAIN(UpdateEngineTest)
#include "tst_updateengine.moc"
