/*
 * Builds small appcasts in memory, signs some of them with freshly generated keys and passes them
 * to readVerifiedFeed, then compares the reading or the refusal with what was expected. A table
 * drives one shared test body through the cases of trust and choice, and a separate test checks
 * the facts kept from a signed feed. Both fill a FeedReadingContext by hand, running as version
 * 1.0 on linux, and take the time from one constant, so that no result depends on the day the
 * tests run.
 */
#include "ReleaseFixture.h"
#include "UpdateException.h"
#include "VerifiedFeedReading.h"

#include <QTest>

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

QByteArray appcast(const QByteArray &items)
{
    return R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)" + items
        + "</channel></rss>";
}

// Puts extra among the item's child elements, before the enclosure. The version also ends up in
// the download address: "2.0" gives app-2.0.tar.gz.
QByteArray release(const QByteArray &version, const QByteArray &extra = {})
{
    return "<item><title>" + version + "</title><upd:version>" + version + "</upd:version>" + extra
        + R"(<enclosure url="https://updates.example.org/app-)" + version + R"(.tar.gz" length="10"/></item>)";
}

} // namespace

// A feed read as the build requires: verified where it has a key, then the update it offers
// chosen, with the facts the check keeps.
class VerifiedFeedReadingTest : public QObject
{
    Q_OBJECT

public:
    enum class Signing { Unsigned, BuildsKey, OtherKey };
    Q_ENUM(Signing)

private slots:
    void readsWhatTheBuildTrusts_data();
    void readsWhatTheBuildTrusts();
    void keepsTheFeedsFacts();

private:
    // Only the public half of this key ever goes into a context, so a feed signed with m_otherKey
    // is properly signed but by a key the build does not know.
    SigningKey m_key = SigningKey::generate();
    SigningKey m_otherKey = SigningKey::generate();
};

void VerifiedFeedReadingTest::readsWhatTheBuildTrusts_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<Signing>("signing");
    QTest::addColumn<bool>("keyInBuild");
    // Left invalid in the unsigned rows, where the test body does not use it.
    QTest::addColumn<QDateTime>("signedAt");
    QTest::addColumn<QDateTime>("newestAccepted");
    QTest::addColumn<QString>("update"); // the version offered; empty: none
    QTest::addColumn<bool>("refused");
    const QByteArray v2 = release("2.0");
    const QDateTime yesterday = kNow.addDays(-1);
    QTest::newRow("unsigned, in a build without a key")
        << v2 << Signing::Unsigned << false << QDateTime() << QDateTime() << "2.0" << false;
    // The item equals the running version 1.0, so the feed reads without error and offers nothing:
    // no update is not a refusal.
    QTest::newRow("nothing newer") << release("1.0") << Signing::Unsigned << false << QDateTime() << QDateTime()
                                   << QString() << false;
    QTest::newRow("the newest, whatever the order")
        << release("2.0") + release("3.0") + release("2.5") << Signing::Unsigned << false << QDateTime() << QDateTime()
        << "3.0" << false;
    // Signed one day before kNow for 14 days, so 13 days of validity remain.
    QTest::newRow("signed by the build's key")
        << v2 << Signing::BuildsKey << true << yesterday << QDateTime() << "2.0" << false;
    QTest::newRow("unsigned, in a build with a key")
        << v2 << Signing::Unsigned << true << QDateTime() << QDateTime() << QString() << true;
    QTest::newRow("signed by another key")
        << v2 << Signing::OtherKey << true << yesterday << QDateTime() << QString() << true;
    // The signature is good and has not expired, but the feed was signed 24 hours before kNow and
    // one signed 10 minutes before kNow was already accepted.
    QTest::newRow("older than the newest accepted (a replay)")
        << v2 << Signing::BuildsKey << true << yesterday << kNow.addSecs(-600) << QString() << true;
    // Signed 20 days ago for 14 days, so its validity ended 6 days before kNow.
    QTest::newRow("expired") << v2 << Signing::BuildsKey << true << kNow.addDays(-20) << QDateTime() << QString()
                             << true;
    // The critical mark outweighs the version number here: 2.0 is offered although 3.0 is higher.
    QTest::newRow("a critical fix goes before an announcement")
        << release("3.0", "<upd:informationalUpdate/>") + release("2.0", "<upd:criticalUpdate/>") << Signing::Unsigned
        << false << QDateTime() << QDateTime() << "2.0" << false;
    QTest::newRow("a plain release does not")
        << release("3.0", "<upd:informationalUpdate/>") + release("2.0") << Signing::Unsigned << false << QDateTime()
        << QDateTime() << "3.0" << false;
}

void VerifiedFeedReadingTest::readsWhatTheBuildTrusts()
{
    QFETCH(QByteArray, items);
    QFETCH(Signing, signing);
    QFETCH(bool, keyInBuild);
    QFETCH(QDateTime, signedAt);
    QFETCH(QDateTime, newestAccepted);
    QFETCH(QString, update);
    QFETCH(bool, refused);
    QByteArray document = appcast(items);
    if (signing != Signing::Unsigned)
        document = signFeed(
            document, { signing == Signing::BuildsKey ? m_key : m_otherKey }, signedAt, signedAt.addDays(14));
    FeedReadingContext context;
    context.publicKey = keyInBuild ? m_key.publicKeyBase64 : QByteArray();
    context.now = kNow;
    context.newestAccepted = newestAccepted;
    context.runningVersion = QStringLiteral("1.0");
    context.system = SystemIdentity { QStringLiteral("linux"), QStringLiteral("6.1.0") };
    // The selection takes a time of its own, so it is pinned as well as the context's.
    context.selection.now = kNow;
    try {
        const FeedReading reading = readVerifiedFeed(document, context);
        QVERIFY2(!refused, "the feed was read");
        // No update compares as an empty string, as the table writes it.
        QCOMPARE(reading.update ? reading.update->version : QString(), update);
        QVERIFY(!reading.updateManager); // not asked for
    } catch (const UpdateException &error) {
        QVERIFY2(refused, qPrintable(error.message()));
    }
}

void VerifiedFeedReadingTest::keepsTheFeedsFacts()
{
    const QDateTime signedAt = kNow.addDays(-1);
    // The markup sits in CDATA, so it reaches the reader as text, and the checks below show that
    // the script is gone from the release notes while their wording stays.
    const QByteArray items
        = release("2.0", "<description><![CDATA[<p>New</p><script>alert(1)</script>]]></description>") + release("1.5");
    FeedReadingContext context;
    context.publicKey = m_key.publicKeyBase64;
    context.now = kNow;
    context.runningVersion = QStringLiteral("1.0");
    context.system = SystemIdentity { QStringLiteral("linux"), QStringLiteral("6.1.0") };
    context.selection.now = kNow;
    const FeedReading reading
        = readVerifiedFeed(signFeed(appcast(items), { m_key }, signedAt, signedAt.addDays(14)), context);
    QCOMPARE(reading.signedAt, signedAt);
    QCOMPARE(reading.validUntil, signedAt.addDays(14));
    // Both items are kept, not just the 2.0 that would be offered.
    QCOMPARE(reading.items.size(), 2);
    QVERIFY(reading.releaseNotes.contains(u"New"));
    QVERIFY(!reading.releaseNotes.contains(u"script"));
    QVERIFY(!reading.timestampSignedAt.isValid());
}

QTEST_GUILESS_MAIN(VerifiedFeedReadingTest)
#include "tst_verifiedfeedreading.moc"
