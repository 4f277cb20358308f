/*
 * Runs the engine against a real web server to check which key lists it comes to trust, and which
 * feeds and archives it then accepts. init() gives each row a fresh web root, settings and clock;
 * publish() or serveFeed() writes signed files there, checkFails() runs one check, and the test
 * reads lastError(), keyListVersion() and the prompt's stage. The keys are made once and shared by
 * the tests. Making a second engine on the same settings and clock plays the part of a restart or
 * of a newly installed build.
 */
#include "Clock.h"
#include "KeyListFixture.h"
#include "ReleaseFixture.h"
#include "TlsWebServer.h"
#include "UpdateEngine.h"

#include <memory>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// An installation that trusts the publisher's key list follows the lists its feeds name, from a
// real web server (nginx over TLS on loopback), and takes a feed only as the list's roles signed
// it: release keys for the feed and the releases, timestamp keys for its freshness.
class KeyRotationTest : public QObject
{
    Q_OBJECT

public:
    // What the publisher has put on the server for one row.
    struct Published
    {
        // The place in this list decides the file name, whatever version the document itself
        // states.
        QList<QByteArray> laterKeyLists; // keys/2.json, keys/3.json, ...
        QList<SigningKey> feedSigners;
        QList<SigningKey> timestampSigners;
        // Written into the timestamp independently of laterKeyLists, so a row can name a list that
        // is not served.
        qint64 namedKeyListVersion = 1;
        qint64 timestampValidDays = 7;
        // When set, the timestamp is made over other content than the feed it is served with.
        bool timestampNamesAnotherFeed = false;
        qint64 clockOffsetDays = 0; // of the installation's clock from the publisher's
    };

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void followsTheListsItsFeedsName_data();
    void followsTheListsItsFeedsName();
    void updatesResumeOnceTheClockIsRight();
    void anOlderTimestampOrFeedIsRefused();
    void installsOnlyWhatAReleaseKeySigned_data();
    void installsOnlyWhatAReleaseKeySigned();
    void keptListsAreTrustedOnlyThroughTheirChain();
    void aTimeAheadHoldsBackNoHonestFeed_data();
    void aTimeAheadHoldsBackNoHonestFeed();
    void aChangeOfKeyReopensNoReplay_data();
    void aChangeOfKeyReopensNoReplay();

private:
    // An empty `item` stands for a 2.0 release whose archive is signed by m_release[1].
    void publish(const Published &published, const QByteArray &item = {});
    std::unique_ptr<UpdateEngine> makeEngine(const QString &installFolder = {});
    // A build that pins `publicKey`, or trusts `keyList`.
    std::unique_ptr<UpdateEngine> makeEngineTrusting(
        const QByteArray &publicKey, const QByteArray &keyList, const QString &installFolder = {});
    // Serves a feed offering 2.0, signed by `signers` at `signedAt`, timestamped at `timestampedAt`
    // under list 1.
    void serveFeed(const QList<SigningKey> &signers, const QDateTime &signedAt, const QDateTime &timestampedAt);
    // Runs a check; whether it failed (lastError() then says why).
    bool checkFails();
    // The signers are given apart from the root keys the list names, so that a row can leave out a
    // signature the chain needs. A negative expiresInDays makes a list that had expired before it
    // was published.
    QByteArray list(qint64 version, const QList<SigningKey> &root, const QList<SigningKey> &release,
        const QList<SigningKey> &timestamp, const QList<SigningKey> &signers, qsizetype rootThreshold = 1,
        qint64 expiresInDays = 365) const;
    // Also writes the archive to the web root, so the server must be up and dist/ must exist.
    QByteArray releaseItem(const SigningKey &archiveSigner);
    void write(const QString &path, const QByteArray &content);
    // Moves the clock by the difference, which is negative when a test turns it back.
    void setClock(const QDateTime &time) { m_clock->advance(m_clock->now().secsTo(time)); }

    // The web server is given a pointer to this, so it has to outlive m_server.
    TestAuthority m_authority;
    std::unique_ptr<QTemporaryDir> m_served;
    std::unique_ptr<TlsWebServer> m_server;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    // Empty at the start of a test; checkFails() makes a default engine if the test has not made
    // one.
    std::unique_ptr<UpdateEngine> m_engine;
    // The fixed point from which the dates of lists, feeds and clocks are reckoned.
    const QDateTime m_publishedAt = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    QList<SigningKey> m_root, m_release, m_timestamp; // numbered by the list they first appear in
    // Version 1, the list from which an engine made by makeEngine() starts its chain.
    QByteArray m_builtIn;
};
// Needed to store these types in test data columns; it has to stand outside the class, after
// Published is complete.
Q_DECLARE_METATYPE(KeyRotationTest::Published)
Q_DECLARE_METATYPE(SigningKey)

void KeyRotationTest::initTestCase()
{
    // Has to come before the first engine connects, since the server's certificate is issued by
    // this authority.
    m_authority.trustInThisProcess();
    // Index 0 is never used, so that a key's index can match the list version that brings it in:
    // list 2 has m_root[2], m_release[2] and m_timestamp[2].
    for (int key = 0; key < 6; ++key) {
        m_root.append(SigningKey::generate());
        m_release.append(SigningKey::generate());
        m_timestamp.append(SigningKey::generate());
    }
    m_builtIn = list(1, { m_root[1] }, { m_release[1] }, { m_timestamp[1] }, { m_root[1] });
}

void KeyRotationTest::init()
{
    m_served = std::make_unique<QTemporaryDir>();
    // write() creates files but no folders, so both levels are made here.
    QVERIFY(QDir(m_served->path()).mkpath(QStringLiteral("dist/keys")));
    m_server = std::make_unique<TlsWebServer>(TlsWebServer::Options { m_served->path(), &m_authority });
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // A minute after publication, so what is signed at m_publishedAt already lies in the past.
    m_clock = std::make_unique<ManualClock>(m_publishedAt.addSecs(60));
}

void KeyRotationTest::cleanup()
{
    // The engine goes first because it holds the settings and the clock by reference.
    m_engine.reset();
    m_server.reset();
    m_settings.reset();
}

QByteArray KeyRotationTest::list(qint64 version, const QList<SigningKey> &root, const QList<SigningKey> &release,
    const QList<SigningKey> &timestamp, const QList<SigningKey> &signers, qsizetype rootThreshold,
    qint64 expiresInDays) const
{
    // The expiry counts from m_publishedAt and not from the clock: -1 gives 14 December 2026,
    // 09:00 UTC.
    return keyListDocument(
        { version, m_publishedAt.addDays(expiresInDays), root, rootThreshold, release, timestamp, 1 }, signers);
}

void KeyRotationTest::write(const QString &path, const QByteArray &content)
{
    QFile file(m_served->filePath(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // nginx's validators are the file's size and modification time in seconds: each new version
    // gets a time of its own, or a conditional check would take it for the one before.
    static QDateTime modified = QDateTime::currentDateTimeUtc();
    // Static, so the times go on rising through the whole run. Two feeds of equal size written
    // within the same second would otherwise look alike to the server.
    modified = modified.addSecs(1);
    // Flushed first: data written out later, on closing, would set the modification time anew.
    QVERIFY(file.flush() && file.setFileTime(modified, QFileDevice::FileModificationTime));
}

QByteArray KeyRotationTest::releaseItem(const SigningKey &archiveSigner)
{
    const QByteArray archive = makeTarGz(applicationFolder(QStringLiteral("2.0")));
    write(QStringLiteral("dist/app-2.0.tar.gz"), archive);
    // The length and signature come from the same bytes as the file just written, so only the
    // choice of signer can make the archive unacceptable.
    return "<item><upd:version>2.0</upd:version><enclosure url=\""
        + m_server->url(QStringLiteral("/dist/app-2.0.tar.gz")).toEncoded() + "\" length=\""
        + QByteArray::number(archive.size()) + "\" upd:edSignature=\"" + archiveSigner.signBase64(archive)
        + "\"/></item>";
}

void KeyRotationTest::publish(const Published &published, const QByteArray &item)
{
    // Version 1 is built in, so the first entry becomes 2.json, the second 3.json.
    for (qsizetype at = 0; at < published.laterKeyLists.size(); ++at)
        write(QStringLiteral("dist/keys/%1.json").arg(at + 2), published.laterKeyLists[at]);
    // The default archive is signed by m_release[1] even where a row's list has revoked that key.
    // This does not disturb those rows, which stop at the offer and never install.
    const QByteArray body = R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)"
        + (item.isEmpty() ? releaseItem(m_release[1]) : item) + "</channel></rss>";
    // Valid until 15 March 2027, far longer than the default timestamp, which ends on 22 December
    // 2026. A clock wrong by some days therefore meets the timestamp's limit first.
    const QByteArray feed = signFeed(body, published.feedSigners, m_publishedAt, m_publishedAt.addDays(90));
    write(QStringLiteral("dist/appcast.xml"),
        timestampFeed(feed, published.timestampSigners, published.namedKeyListVersion, m_publishedAt,
            m_publishedAt.addDays(published.timestampValidDays),
            published.timestampNamesAnotherFeed ? QByteArray("<rss>an older feed</rss>") : QByteArray()));
    // The signing above uses m_publishedAt, so an offset here shifts the installation's clock
    // alone.
    setClock(m_publishedAt.addSecs(60).addDays(published.clockOffsetDays));
}

std::unique_ptr<UpdateEngine> KeyRotationTest::makeEngine(const QString &installFolder)
{
    return makeEngineTrusting({}, m_builtIn, installFolder);
}

void KeyRotationTest::serveFeed(
    const QList<SigningKey> &signers, const QDateTime &signedAt, const QDateTime &timestampedAt)
{
    const QByteArray body = R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)"
        + releaseItem(m_release[1]) + "</channel></rss>";
    const QByteArray feed = signFeed(body, signers, signedAt, signedAt.addDays(90));
    // Unlike publish(), this leaves the clock alone and takes the two signing times separately, so
    // a test can make either one old or early.
    write(QStringLiteral("dist/appcast.xml"),
        timestampFeed(feed, { m_timestamp[1] }, 1, timestampedAt, timestampedAt.addDays(7)));
}

std::unique_ptr<UpdateEngine> KeyRotationTest::makeEngineTrusting(
    const QByteArray &publicKey, const QByteArray &keyList, const QString &installFolder)
{
    UpdateEngine::Options options { QStringLiteral("Solvane Demo"), QStringLiteral("1.0.0"),
        SystemIdentity { QStringLiteral("linux"), QStringLiteral("6.1.0") } };
    options.limits.stall = 2000ms;
    options.limits.total = 5000ms;
    options.showDialogs = false;
    options.installFolder = installFolder;
    options.publicKey = publicKey;
    options.keyList = keyList;
    // The same folder for each engine of a test, so an engine made later finds the cache of the
    // one before.
    options.cacheFolder = m_folder->filePath(QStringLiteral("cache"));
    options.relaunch = false;
    // The installing test may ask for this; it does nothing, because quitting would end the test
    // process.
    options.quitApplication = [] {};
    auto engine = std::make_unique<UpdateEngine>(*m_clock, *m_settings, options);
    engine->setFeedAddress(m_server->url(QStringLiteral("/dist/appcast.xml")));
    return engine;
}

bool KeyRotationTest::checkFails()
{
    // Later calls in a test reuse this engine, so its state carries over from check to check
    // unless the test replaces it.
    if (!m_engine)
        m_engine = makeEngine();
    // A spy made for this check alone, so an error from an earlier one is not counted again.
    QSignalSpy events(m_engine.get(), &UpdateEngine::updateEvent);
    m_engine->checkNow(true);
    // A bool cannot tell a check that hangs from one that succeeds, so the whole run is ended
    // instead.
    if (!QTest::qWaitFor([&] { return !m_engine->isChecking(); }, 15000))
        qFatal("the check did not end");
    return events.contains(QVariantList { QStringLiteral("error") });
}

void KeyRotationTest::followsTheListsItsFeedsName_data()
{
    QTest::addColumn<Published>("published");
    QTest::addColumn<qint64>("trustedVersion");
    QTest::addColumn<QString>("refusal"); // empty: version 2.0 is offered

    const auto &R = m_root;
    const auto &K = m_release;
    const auto &T = m_timestamp;
    // The base for the rows further down, which copy it and change a single field.
    const Published unchanged { {}, { K[1] }, { T[1] }, 1 };
    QTest::newRow("no rotation") << unchanged << qint64(1) << QString();

    // A rotation needs both signatures: R[1] because it is the root trusted so far, R[2] because
    // it is the root this list names.
    const QByteArray second = list(2, { R[2] }, { K[2] }, { T[2] }, { R[1], R[2] });
    QTest::newRow("a 1-of-1 rotation is followed")
        << Published { { second }, { K[2] }, { T[2] }, 2 } << qint64(2) << QString();
    QTest::newRow("not signed by the trusted root")
        << Published { { list(2, { R[2] }, { K[2] }, { T[2] }, { R[2] }) }, { K[2] }, { T[2] }, 2 } << qint64(1)
        << QStringLiteral("not signed by 1 of the root keys this installation trusts");
    // The opposite gap: the trusted root vouches for the list, but the new root has not signed to
    // show it agrees.
    QTest::newRow("not signed by its own root") << Published { { list(2, { R[2] }, { K[2] }, { T[2] }, { R[1] }) },
        { K[2] }, { T[2] }, 2 } << qint64(1) << QStringLiteral("not signed by 1 of the root keys it names itself");
    // One signature satisfies list 1, whose threshold is 1, but not list 2, which asks for two of
    // its own roots. Both thresholds have to be met.
    QTest::newRow("a 1-to-2 threshold signed by one")
        << Published { { list(2, { R[1], R[2] }, { K[1] }, { T[1] }, { R[1] }, 2) }, { K[1] }, { T[1] }, 2 }
        << qint64(1) << QStringLiteral("not signed by 2 of the root keys it names itself");
    QTest::newRow("a 1-to-2 threshold signed by both")
        << Published { { list(2, { R[1], R[2] }, { K[1] }, { T[1] }, { R[1], R[2] }, 2) }, { K[1] }, { T[1] }, 2 }
        << qint64(2) << QString();
    // The document states version 3 but is served as 2.json; the number must match the one asked
    // for.
    QTest::newRow("a skipped version") << Published { { list(3, { R[2] }, { K[2] }, { T[2] }, { R[1], R[2] }) },
        { K[2] }, { T[2] }, 2 } << qint64(1)
                                       << QStringLiteral("says it is version 3");
    QTest::newRow("a repeated version") << Published { { list(1, { R[2] }, { K[2] }, { T[2] }, { R[1], R[2] }) },
        { K[2] }, { T[2] }, 2 } << qint64(1)
                                        << QStringLiteral("says it is version 1");
    // The list is still followed, so version 2 is trusted, but having expired it cannot vouch for
    // a feed.
    QTest::newRow("an expired last list")
        << Published { { list(2, { R[2] }, { K[2] }, { T[2] }, { R[1], R[2] }, 1, -1) }, { K[2] }, { T[2] }, 2 }
        << qint64(2) << QStringLiteral("key list (version 2) has expired: the system clock says");
    // Expiry counts only for the list at which the walk ends: version 2 has expired, yet it still
    // leads to version 3, which is valid for 365 days.
    QTest::newRow("an expired list on the way is walked")
        << Published { { list(2, { R[2] }, { K[2] }, { T[2] }, { R[1], R[2] }, 1, -1),
                           list(3, { R[3] }, { K[3] }, { T[3] }, { R[2], R[3] }) },
               { K[3] }, { T[3] }, 3 }
        << qint64(3) << QString();
    // A single check has to go through 2, 3 and 4 in turn, as each list is signed only by its own
    // root and the one before.
    QTest::newRow("three rotations behind catches up")
        << Published { { second, list(3, { R[3] }, { K[3] }, { T[3] }, { R[2], R[3] }),
                           list(4, { R[4] }, { K[4] }, { T[4] }, { R[3], R[4] }) },
               { K[4] }, { T[4] }, 4 }
        << qint64(4) << QString();
    // Nothing is served as 2.json, so the walk ends at 1 while the timestamp speaks of 2. The gap
    // has to be reported, not passed over.
    QTest::newRow("a list named but withheld")
        << Published { {}, { K[1] }, { T[1] }, 2 } << qint64(1)
        << QStringLiteral("names the publisher's key list version 2, but this installation could follow");
    // This row and the next swap the online roles: a key that is valid in one must not count in
    // the other.
    QTest::newRow("the timestamp key signs the feed") << Published { {}, { T[1] }, { T[1] }, 1 } << qint64(1)
                                                      << QStringLiteral("not signed by 1 of the release keys");
    QTest::newRow("a release key signs the timestamp") << Published { {}, { K[1] }, { K[1] },
        1 } << qint64(1) << QStringLiteral("its timestamp is not signed by 1 of the timestamp keys");
    // The timestamp is in order here, so the refusal can only come from the feed's signer, K[1],
    // which list 2 no longer names.
    QTest::newRow("a revoked release key signs the feed")
        << Published { { second }, { K[1] }, { T[2] }, 2 } << qint64(2)
        << QStringLiteral("not signed by 1 of the release keys in the publisher's key list (version 2)");
    // Both keys revoked by version 2, held by someone who serves the feed: a timestamp naming
    // version 1 must not keep the installation from asking for the list that revoked them.
    QTest::newRow("revoked keys name the list they still count in")
        << Published { { second }, { K[1] }, { T[1] }, 1 } << qint64(2)
        << QStringLiteral("not signed by 1 of the release keys in the publisher's key list (version 2)");
    QTest::newRow("a revoked timestamp key signs the timestamp") << Published { { second }, { K[2] }, { T[1] },
        2 } << qint64(2) << QStringLiteral("its timestamp is not signed by 1 of the timestamp keys");
    // A root key on the host of an online role is as safe as that host: whoever takes it could sign
    // lists of keys of their own, and installations would follow them.
    QTest::newRow("the root key made a release key")
        << Published { { list(2, { R[2] }, { R[1] }, { T[1] }, { R[1], R[2] }) }, { R[1] }, { T[1] }, 2 } << qint64(1)
        << QStringLiteral("as a release key, which was a root key");
    // R[1] was a root in list 1 and is already gone from list 2, so looking back only one list
    // would miss it. The walk stops at version 2.
    QTest::newRow("an earlier root key made a timestamp key")
        << Published { { second, list(3, { R[3] }, { K[3] }, { R[1] }, { R[2], R[3] }) }, { K[3] }, { R[1] }, 3 }
        << qint64(2) << QStringLiteral("as a timestamp key, which was a root key");
    Published olderFeed = unchanged;
    olderFeed.timestampNamesAnotherFeed = true;
    QTest::newRow("a timestamp of another feed")
        << olderFeed << qint64(1) << QStringLiteral("made for another version of the feed");
    Published noTimestamp = unchanged;
    noTimestamp.timestampSigners = {};
    QTest::newRow("a timestamp nobody signed")
        << noTimestamp << qint64(1) << QStringLiteral("its timestamp is not signed");
    // 40 days from 15 December 2026 is 24 January 2027, the date in the message; the limit is 31
    // days.
    Published longTimestamp = unchanged;
    longTimestamp.timestampValidDays = 40;
    QTest::newRow("a timestamp valid for weeks")
        << longTimestamp << qint64(1) << QStringLiteral("valid until 24 January 2027, 09:00 UTC, more than 31");
    // 25 December is past the timestamp's end on 22 December, while the feed and the key list are
    // both still valid.
    Published clockAhead = unchanged;
    clockAhead.clockOffsetDays = 10;
    QTest::newRow("a clock days ahead") << clockAhead << qint64(1)
                                        << QStringLiteral("the system clock says 25 December 2026");
    // 5 December is ten days before the feed was signed, so this row tests the other end of the
    // period.
    Published clockBehind = unchanged;
    clockBehind.clockOffsetDays = -10;
    QTest::newRow("a clock days behind") << clockBehind << qint64(1)
                                         << QStringLiteral("the system clock says 5 December 2026");
}

void KeyRotationTest::followsTheListsItsFeedsName()
{
    QFETCH(Published, published);
    QFETCH(qint64, trustedVersion);
    QFETCH(QString, refusal);

    publish(published);
    // This also makes the engine, since cleanup() left none.
    const bool failed = checkFails();
    if (refusal.isEmpty()) {
        QVERIFY2(!failed, qPrintable(m_engine->lastError()));
        QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    } else {
        QVERIFY(failed);
        QVERIFY2(m_engine->lastError().contains(refusal), qPrintable(m_engine->lastError()));
        // A refused feed must not be offered either; an error event alone would not show that.
        QVERIFY(m_engine->prompt()->stage() != UpdatePrompt::UpdateAvailable);
    }
    // Compared for refused feeds as well: lists accepted before the refusal stay trusted, as in
    // the row with the expired last list.
    QCOMPARE(m_engine->keyListVersion(), trustedVersion);
    // What was followed is kept: the next start trusts it without asking the server again.
    m_engine = makeEngine();
    // No check is run on this engine, so the version has to come from the settings.
    QCOMPARE(m_engine->keyListVersion(), trustedVersion);
}

void KeyRotationTest::updatesResumeOnceTheClockIsRight()
{
    Published published { {}, { m_release[1] }, { m_timestamp[1] }, 1 };
    // 14 January 2027 by the installation's clock, more than three weeks after the timestamp's
    // end.
    published.clockOffsetDays = 30;
    publish(published);
    QVERIFY(checkFails());
    QVERIFY2(
        m_engine->lastError().contains(QStringLiteral("the system clock says")), qPrintable(m_engine->lastError()));
    QVERIFY(m_engine->prompt()->stage() != UpdatePrompt::UpdateAvailable);

    // The engine and the served files stay the same and only the clock is put right, so the failed
    // check must have left nothing behind that blocks this one.
    setClock(m_publishedAt.addSecs(3600));
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
}

void KeyRotationTest::anOlderTimestampOrFeedIsRefused()
{
    // Made once, so the feeds served below offer the same release and differ only in when they
    // were signed and timestamped.
    const QByteArray body = R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)"
        + releaseItem(m_release[1]) + "</channel></rss>";
    const auto serve = [&](const QDateTime &feedSignedAt, const QDateTime &timestampSignedAt) {
        const QByteArray feed = signFeed(body, { m_release[1] }, feedSignedAt, feedSignedAt.addDays(90));
        write(QStringLiteral("dist/appcast.xml"),
            timestampFeed(feed, { m_timestamp[1] }, 1, timestampSignedAt, timestampSignedAt.addDays(7)));
    };
    // Two days on, so that none of the times used below lies ahead of the clock.
    setClock(m_publishedAt.addDays(2));
    serve(m_publishedAt, m_publishedAt.addDays(1));
    // From here the newest seen are a feed signed at m_publishedAt and a timestamp made one day
    // later.
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));

    // The timestamp key alone can sign a timestamp of any age, but one older than the newest seen
    // here is a replay; a release-signed feed older than the newest is one too, however fresh its
    // timestamp.
    serve(m_publishedAt, m_publishedAt.addSecs(3600));
    QVERIFY(checkFails());
    QVERIFY2(m_engine->lastError().contains(QStringLiteral("before the feed already seen here")),
        qPrintable(m_engine->lastError()));
    // Now the timestamp is newer than the one seen and the feed an hour older, so each of the two
    // times is shown to be compared on its own.
    serve(m_publishedAt.addSecs(-3600), m_publishedAt.addDays(2));
    QVERIFY(checkFails());
    QVERIFY2(m_engine->lastError().contains(QStringLiteral("before the feed already seen here")),
        qPrintable(m_engine->lastError()));
    serve(m_publishedAt, m_publishedAt.addDays(2));
    // The feed's time equals the newest seen and only the timestamp is later: equal is not older.
    // The two refusals must not have moved what is remembered.
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));
}

void KeyRotationTest::installsOnlyWhatAReleaseKeySigned_data()
{
    QTest::addColumn<int>("archiveSigner"); // 0: the release key, 1: the timestamp key, 2: a revoked release key
    QTest::addColumn<bool>("installs");
    QTest::newRow("by the release key") << 0 << true;
    QTest::newRow("by the timestamp key") << 1 << false;
    QTest::newRow("by a revoked release key") << 2 << false;
}

void KeyRotationTest::installsOnlyWhatAReleaseKeySigned()
{
    QFETCH(int, archiveSigner);
    QFETCH(bool, installs);

    // A real 1.0.0 program is put in place, so that the test can later run whatever the folder
    // holds.
    const QString root = m_folder->filePath(QStringLiteral("solvane-demo"));
    writeFolder(root, applicationFolder(QStringLiteral("1.0.0")));
    const QByteArray second = list(2, { m_root[2] }, { m_release[2] }, { m_timestamp[2] }, { m_root[1], m_root[2] });
    // Picks by the column's number: 0 gives m_release[2], 1 gives m_timestamp[2] and 2 gives
    // m_release[1], which list 2 no longer names.
    const SigningKey signer = QList<SigningKey> { m_release[2], m_timestamp[2], m_release[1] }[archiveSigner];
    publish({ { second }, { m_release[2] }, { m_timestamp[2] }, 2 }, releaseItem(signer));
    m_engine = makeEngine(root);
    // The feed and its timestamp are correctly signed in each row, so 2.0 is offered even when its
    // archive is not acceptable.
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
    QSignalSpy events(m_engine.get(), &UpdateEngine::updateEvent);
    m_engine->prompt()->installUpdate();
    // Waits for either outcome, so that a row expecting a refusal ends as soon as the error
    // arrives.
    QTRY_VERIFY_WITH_TIMEOUT(events.contains(QVariantList { QStringLiteral("update-downloaded") })
            || events.contains(QVariantList { QStringLiteral("error") }),
        20000);
    QCOMPARE(events.contains(QVariantList { QStringLiteral("update-downloaded") }), installs);
    // Running the program shows what is really in the folder: a refused archive must leave 1.0.0
    // there and still working.
    QCOMPARE(runProgram(QDir(root).filePath(QStringLiteral("solvane-demo"))),
        installs ? QStringLiteral("solvane-demo 2.0") : QStringLiteral("solvane-demo 1.0.0"));
    if (!installs)
        QVERIFY2(m_engine->lastError().contains(QStringLiteral("signature does not match")),
            qPrintable(m_engine->lastError()));
}

void KeyRotationTest::keptListsAreTrustedOnlyThroughTheirChain()
{
    const QByteArray second = list(2, { m_root[2] }, { m_release[2] }, { m_timestamp[2] }, { m_root[1], m_root[2] });
    publish({ { second }, { m_release[2] }, { m_timestamp[2] }, 2 });
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));
    QCOMPARE(m_engine->keyListVersion(), qint64(2));
    // The engine is gone before the settings are changed under it; what follows tests only what a
    // start reads.
    m_engine.reset();

    // A list put in the settings by someone else, signed by keys of their own: it is no link of
    // the chain from the built-in list, so it is passed over, and the chain is kept up to it.
    const SigningKey stranger = SigningKey::generate();
    const QByteArray forged
        = list(3, { stranger }, { SigningKey::generate() }, { SigningKey::generate() }, { stranger });
    const QStringList keys = m_settings->allKeys().filter(QStringLiteral("keyLists/"));
    // Only version 2 is stored: version 1 comes with the build and needs no copy.
    QCOMPARE(keys.size(), 1);
    // Derives the settings key for a version 3 from that of version 2 and stores the document as
    // base64 text.
    m_settings->setValue(
        QString(keys[0]).replace(QStringLiteral("/2"), QStringLiteral("/3")), QString::fromLatin1(forged.toBase64()));
    m_engine = makeEngine();
    // The forged list claims the right number, 3, and is signed by the root it names, but
    // m_root[2] has not signed it.
    QCOMPARE(m_engine->keyListVersion(), qint64(2));

    // The built-in list is the floor: a kept list that does not lead on from it is never used.
    m_settings->setValue(keys[0], QString::fromLatin1(forged.toBase64()));
    m_engine = makeEngine();
    // With the entry for version 2 overwritten, the chain breaks at its first link, and the engine
    // falls back to the built-in list.
    QCOMPARE(m_engine->keyListVersion(), qint64(1));
}

void KeyRotationTest::aTimeAheadHoldsBackNoHonestFeed_data()
{
    QTest::addColumn<qint64>("feedAheadHours");
    QTest::addColumn<qint64>("timestampAheadHours");
    QTest::newRow("a timestamp signed ahead") << qint64(0) << qint64(23);
    QTest::newRow("a feed signed ahead") << qint64(23) << qint64(0);
    QTest::newRow("both signed ahead") << qint64(23) << qint64(23);
}

// A feed or timestamp signed ahead of the clock, within the skew allowed, is taken; but what is
// remembered as the newest seen is no later than the clock then, so the honest ones of the next
// hours are taken too (a revocation is not held back), and an older one is still a replay.
void KeyRotationTest::aTimeAheadHoldsBackNoHonestFeed()
{
    QFETCH(qint64, feedAheadHours);
    QFETCH(qint64, timestampAheadHours);
    // 17 December, 09:00 UTC. In the last row both signatures then carry 18 December, 08:00.
    const QDateTime checkedAt = m_publishedAt.addDays(2);
    setClock(checkedAt);
    serveFeed(
        { m_release[1] }, checkedAt.addSecs(feedAheadHours * 3600), checkedAt.addSecs(timestampAheadHours * 3600));
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));

    setClock(checkedAt.addSecs(3600));
    // At 10:00 a feed signed at 08:59 is served. It is older than the 09:00 of the first check, so
    // it is refused: capping the remembered time at the clock must not switch the replay check
    // off.
    serveFeed({ m_release[1] }, checkedAt.addSecs(-60), checkedAt.addSecs(-60));
    QVERIFY(checkFails());
    QVERIFY2(m_engine->lastError().contains(QStringLiteral("before the feed already seen here")),
        qPrintable(m_engine->lastError()));
    // Signed at 10:00, an hour after the first check. Had 08:00 of the next day been remembered,
    // this feed would be refused as too old.
    serveFeed({ m_release[1] }, checkedAt.addSecs(3600), checkedAt.addSecs(3600));
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
}

void KeyRotationTest::aChangeOfKeyReopensNoReplay_data()
{
    // The build before and the build after: the key it pins, or the key list it trusts.
    QTest::addColumn<QByteArray>("publicKeyBefore");
    QTest::addColumn<QByteArray>("keyListBefore");
    QTest::addColumn<QByteArray>("publicKeyAfter");
    QTest::addColumn<QByteArray>("keyListAfter");
    QTest::addColumn<QList<SigningKey>>("feedSigners");

    const SigningKey oldKey = SigningKey::generate();
    const SigningKey newKey = SigningKey::generate();
    // The feeds carry both signatures, so each build finds the key it pins and only the signing
    // time can decide.
    QTest::newRow("a pinned key rotated") << oldKey.publicKeyBase64 << QByteArray() << newKey.publicKeyBase64
                                          << QByteArray() << QList<SigningKey> { oldKey, newKey };
    // List 1's release key is the key the build before pinned.
    QTest::newRow("a pinned key moved to a key list") << m_release[1].publicKeyBase64 << QByteArray() << QByteArray()
                                                      << m_builtIn << QList<SigningKey> { m_release[1] };
    // Names another root than the built-in list but the same release and timestamp keys, so the
    // same feeds verify under either list.
    const QByteArray otherFirstList = list(1, { m_root[5] }, { m_release[1] }, { m_timestamp[1] }, { m_root[5] });
    QTest::newRow("another first key list")
        << QByteArray() << m_builtIn << QByteArray() << otherFirstList << QList<SigningKey> { m_release[1] };
}

// The build after a change of key is installed by the build before: it starts from the newest
// feed that one accepted, so an older feed that both keys signed is a replay to it as well.
void KeyRotationTest::aChangeOfKeyReopensNoReplay()
{
    QFETCH(QByteArray, publicKeyBefore);
    QFETCH(QByteArray, keyListBefore);
    QFETCH(QByteArray, publicKeyAfter);
    QFETCH(QByteArray, keyListAfter);
    QFETCH(QList<SigningKey>, feedSigners);
    setClock(m_publishedAt.addSecs(4 * 3600));
    m_engine = makeEngineTrusting(publicKeyBefore, keyListBefore);
    serveFeed(feedSigners, m_publishedAt.addSecs(2 * 3600), m_publishedAt.addSecs(2 * 3600));
    // The build before accepts a feed signed at 11:00, which becomes the newest seen.
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));

    // Uses the same settings object, as an update in place would; only the trusted key or list
    // differs.
    m_engine = makeEngineTrusting(publicKeyAfter, keyListAfter);
    serveFeed(feedSigners, m_publishedAt, m_publishedAt);
    // This feed was signed at 09:00. Its signatures are good for the new build too, so the refusal
    // must come from the time the old build left behind.
    QVERIFY(checkFails());
    QVERIFY2(m_engine->lastError().contains(QStringLiteral("before the feed already seen here")),
        qPrintable(m_engine->lastError()));
    serveFeed(feedSigners, m_publishedAt.addSecs(3 * 3600), m_publishedAt.addSecs(3 * 3600));
    // Signed at 12:00, after the newest seen and before the clock's 13:00: the inherited limit
    // does not stop later feeds.
    QVERIFY2(!checkFails(), qPrintable(m_engine->lastError()));
    QCOMPARE(m_engine->prompt()->stage(), UpdatePrompt::UpdateAvailable);
}

QTEST_GUILESS_MAIN(KeyRotationTest)
#include "tst_keyrotation.moc"
