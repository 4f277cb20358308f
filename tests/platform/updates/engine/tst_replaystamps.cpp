/*
 * Checks how signing times of accepted feeds are stored in QSettings and read back as the newest
 * known for a feed. Each test writes stamps, either through remember() or straight into the
 * settings as an earlier build would have left them, and then reads them through a ReplayStamps
 * object made for some identity. The settings are the only state shared between those objects.
 * Feed stamps and timestamp stamps are kept apart, and the latter count only when the object is
 * made with timestamps on.
 */
#include "ReplayStamps.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const QUrl kFeed(QStringLiteral("https://updates.example.org/dist/appcast.xml"));
// Same host as kFeed with another path, so stamps have to be told apart by more than the host.
const QUrl kBetaFeed(QStringLiteral("https://updates.example.org/beta/appcast.xml"));
// Passed to remember() as the clock, so times ahead of it can be tested without waiting.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
} // namespace

// When the newest feed accepted here was signed, kept so that an older one is a replay, across
// feeds, keys and builds.
class ReplayStampsTest : public QObject
{
    Q_OBJECT

public:
    // A feed accepted by a build of `identity`.
    struct Accepted
    {
        QByteArray identity;
        QUrl feed;
        QDateTime feedSignedAt;
        // Left invalid by rows that accept a feed without a signed timestamp.
        QDateTime timestampSignedAt = {};
    };

private slots:
    // Qt Test calls this before each test function and each data row, so no stamp leaks from one
    // row into the next.
    void init();
    void keepsTheNewestAccepted_data();
    void keepsTheNewestAccepted();
    void aStampKeptBeforeTheKeyListCounts();
    void theSharedStampOfEarlierBuildsBecomesTheFeeds_data();
    void theSharedStampOfEarlierBuildsBecomesTheFeeds();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    // Declared after m_folder and so destroyed before it: QSettings writes pending changes on
    // destruction and needs the folder to exist still.
    std::unique_ptr<QSettings> m_settings;
};

void ReplayStampsTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
}

void ReplayStampsTest::keepsTheNewestAccepted_data()
{
    QTest::addColumn<QList<Accepted>>("accepted");
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<bool>("timestamps");
    QTest::addColumn<QDateTime>("newestFeed");
    QTest::addColumn<QDateTime>("newestTimestamp");
    const QDateTime earlier = kNow.addDays(-2);
    const QDateTime later = kNow.addDays(-1);
    QTest::newRow("nothing accepted") << QList<Accepted>() << QByteArray("key A") << false << QDateTime()
                                      << QDateTime();
    QTest::newRow("one feed") << QList<Accepted> { { "key A", kFeed, earlier } } << QByteArray("key A") << false
                              << earlier << QDateTime();
    // The older feed is remembered last, yet the later time stays: the stamp is a maximum and not
    // the latest write.
    QTest::newRow("never moved back") << QList<Accepted> { { "key A", kFeed, later }, { "key A", kFeed, earlier } }
                                      << QByteArray("key A") << false << later << QDateTime();
    QTest::newRow("another feed is no replay") << QList<Accepted> { { "key A", kBetaFeed, later } }
                                               << QByteArray("key A") << false << QDateTime() << QDateTime();
    // The feed is signed 600 seconds ahead, but kNow is stored. Keeping the future time would make
    // properly signed feeds of the next ten minutes look like replays.
    QTest::newRow("signed ahead of the clock: kept as now") << QList<Accepted> { { "key A", kFeed, kNow.addSecs(600) } }
                                                            << QByteArray("key A") << false << kNow << QDateTime();
    // Accepted under key A and read under key B, so changing the key does not open the way for
    // older feeds.
    QTest::newRow("the next key starts from the one before")
        << QList<Accepted> { { "key A", kFeed, later } } << QByteArray("key B") << false << later << QDateTime();
    QTest::newRow("a timestamp, under a key list")
        << QList<Accepted> { { "list", kFeed, earlier, later } } << QByteArray("list") << true << earlier << later;
    QTest::newRow("a timestamp, carried to the next list")
        << QList<Accepted> { { "list", kFeed, earlier, later } } << QByteArray("next list") << true << earlier << later;
    // The timestamp was stored, but the reader has timestamps off and reports none; the feed stamp
    // is unaffected.
    QTest::newRow("timestamps only count under a key list") << QList<Accepted> { { "list", kFeed, earlier, later } }
                                                            << QByteArray("key A") << false << earlier << QDateTime();
    // The timestamp gets the same limit as the feed time: 600 seconds ahead is cut to kNow, while
    // the earlier feed stamp stays as it is.
    QTest::newRow("a timestamp ahead of the clock: kept as now")
        << QList<Accepted> { { "list", kFeed, earlier, kNow.addSecs(600) } } << QByteArray("list") << true << earlier
        << kNow;
}

void ReplayStampsTest::keepsTheNewestAccepted()
{
    QFETCH(QList<Accepted>, accepted);
    QFETCH(QByteArray, identity);
    QFETCH(bool, timestamps);
    QFETCH(QDateTime, newestFeed);
    QFETCH(QDateTime, newestTimestamp);
    // A new object for each acceptance, as separate runs or builds would have, so what is
    // remembered must pass through the settings. Timestamps are on for writing in each case; the
    // row's flag applies to reading.
    for (const Accepted &feed : accepted)
        ReplayStamps(*m_settings, feed.identity, {}, true)
            .remember(feed.feed, feed.feedSignedAt, feed.timestampSignedAt, kNow);
    const ReplayStamps stamps(*m_settings, identity, {}, timestamps);
    QCOMPARE(stamps.newestFeed(kFeed), newestFeed);
    QCOMPARE(stamps.newestTimestamp(kFeed), newestTimestamp);
}

// A build that pinned one key, from before stamps were kept for any trusted key, and the build
// with a key list naming that key as a release key after it.
void ReplayStampsTest::aStampKeptBeforeTheKeyListCounts()
{
    const QDateTime signedAt = kNow.addDays(-1);
    // Written by hand under the key of that one identity, bypassing remember(), which would store
    // more than such a build did.
    m_settings->setValue(ReplayStamps::feedKey(kFeed, "pinned key"), signedAt.toString(Qt::ISODateWithMs));
    QCOMPARE(ReplayStamps(*m_settings, "list", { "pinned key" }, true).newestFeed(kFeed), signedAt);
    // The stamp is still in the settings, but it belongs to a key that is not in the list given,
    // so it does not count.
    QCOMPARE(ReplayStamps(*m_settings, "list", { "another key" }, true).newestFeed(kFeed), QDateTime());
}

void ReplayStampsTest::theSharedStampOfEarlierBuildsBecomesTheFeeds_data()
{
    QTest::addColumn<QDateTime>("ownStamp");
    QTest::addColumn<QDateTime>("newestFeed");
    const QDateTime shared = kNow.addDays(-3);
    QTest::newRow("none of its own") << QDateTime() << shared;
    // The feed's own stamp is four days old and the shared one three: its own stays even though it
    // is older, so adopting does not take the maximum.
    QTest::newRow("one of its own stays") << kNow.addDays(-4) << kNow.addDays(-4);
}

void ReplayStampsTest::theSharedStampOfEarlierBuildsBecomesTheFeeds()
{
    QFETCH(QDateTime, ownStamp);
    QFETCH(QDateTime, newestFeed);
    // Qt::ISODate drops milliseconds; kNow has none, so the time read back can equal the expected
    // one exactly.
    m_settings->setValue(QStringLiteral("updates/newestFeedSignedAt"), kNow.addDays(-3).toString(Qt::ISODate));
    if (ownStamp.isValid())
        m_settings->setValue(ReplayStamps::feedKey(kFeed, "key A"), ownStamp.toString(Qt::ISODateWithMs));
    ReplayStamps stamps(*m_settings, "key A", {}, false);
    stamps.adoptSharedStamp(kFeed);
    QCOMPARE(stamps.newestFeed(kFeed), newestFeed);
    // The shared entry goes in both rows, even when its value was not taken, so it cannot be
    // adopted a second time for another feed.
    QVERIFY(!m_settings->contains(QStringLiteral("updates/newestFeedSignedAt")));
}

QTEST_GUILESS_MAIN(ReplayStampsTest)
#include "tst_replaystamps.moc"
