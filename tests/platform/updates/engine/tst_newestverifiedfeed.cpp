/*
 * Builds a feed from each data row and asks it whether version 2.0 may be installed on an
 * installation at 1.0. Two answers are checked: whether the feed still offers the release, and the
 * text saying why it refuses, which is sorted into a Verdict by the phrases it contains. The
 * helpers make releases that are alike but for version, signature, length or kind, so a row can
 * change one property at a time.
 */
#include "NewestVerifiedFeed.h"

#include <QTest>

namespace {

// A fixed signing time, from which the rows derive validity and clock, so that results do not
// depend on the day the test runs.
const QDateTime kSignedAt(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);

// The defaults are those of the release under test; a row that passes another signature or length
// gets the same version with a different archive.
AppcastItem release(const QString &version, const QString &signature = QStringLiteral("sig"), qint64 length = 1000)
{
    AppcastItem item;
    item.version = version;
    item.enclosureUrl = QUrl(QStringLiteral("https://updates.example.org/app-%1.tar.gz").arg(version));
    item.enclosureLength = length;
    item.edSignature = signature;
    return item;
}

// Differs from release() in the flag alone, so a mismatch cannot be blamed on version, address,
// length or signature.
AppcastItem announcement(const QString &version)
{
    AppcastItem item = release(version);
    item.informationalUpdate = true;
    return item;
}

} // namespace

// Whether the newest feed read and verified in this run lets a release be installed now.
class NewestVerifiedFeedTest : public QObject
{
    Q_OBJECT

public:
    enum class Verdict { May, NotOffered, ExpiredOrReplaced };
    Q_ENUM(Verdict)

private slots:
    void judgesARelease_data();
    void judgesARelease();
};

void NewestVerifiedFeedTest::judgesARelease_data()
{
    QTest::addColumn<QList<AppcastItem>>("items");
    QTest::addColumn<QDateTime>("validUntil");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("newestAccepted");
    QTest::addColumn<Verdict>("verdict");
    const QDateTime until = kSignedAt.addDays(14);
    const QDateTime now = kSignedAt.addDays(1);
    const QList<AppcastItem> offers2 { release(QStringLiteral("2.0")) };
    QTest::newRow("offered, while valid") << offers2 << until << now << kSignedAt << Verdict::May;
    // The invalid newestAccepted stands for no earlier acceptance and must not cause a refusal.
    QTest::newRow("offered among others") << QList { release(QStringLiteral("1.5")), release(QStringLiteral("2.0")) }
                                          << until << now << QDateTime() << Verdict::May;
    QTest::newRow("withdrawn") << QList<AppcastItem>() << until << now << kSignedAt << Verdict::NotOffered;
    QTest::newRow("published again with another archive")
        << QList { release(QStringLiteral("2.0"), QStringLiteral("other")) } << until << now << kSignedAt
        << Verdict::NotOffered;
    QTest::newRow("published again with another length")
        << QList { release(QStringLiteral("2.0"), QStringLiteral("sig"), 999) } << until << now << kSignedAt
        << Verdict::NotOffered;
    QTest::newRow("left only as an announcement")
        << QList { announcement(QStringLiteral("2.0")) } << until << now << kSignedAt << Verdict::NotOffered;
    // One second past validUntil is too late, while the next row shows that the exact moment still
    // counts as valid.
    QTest::newRow("expired") << offers2 << until << until.addSecs(1) << kSignedAt << Verdict::ExpiredOrReplaced;
    QTest::newRow("valid until when it says") << offers2 << until << until << kSignedAt << Verdict::May;
    // A missing validity time refuses the release instead of meaning that it is valid without end.
    QTest::newRow("no validity (unsigned)")
        << offers2 << QDateTime() << now << QDateTime() << Verdict::ExpiredOrReplaced;
    // A feed signed one second later has been accepted, which outdates this one although its own
    // validity still runs.
    QTest::newRow("a newer feed accepted since")
        << offers2 << until << now << kSignedAt.addSecs(1) << Verdict::ExpiredOrReplaced;
}

void NewestVerifiedFeedTest::judgesARelease()
{
    QFETCH(QList<AppcastItem>, items);
    QFETCH(QDateTime, validUntil);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, newestAccepted);
    QFETCH(Verdict, verdict);
    const NewestVerifiedFeed feed { QUrl(QStringLiteral("https://updates.example.org/appcast.xml")), items, kSignedAt,
        validUntil };
    const InstallationContext installation { QStringLiteral("1.0"),
        SystemIdentity { QStringLiteral("linux"), QStringLiteral("6.1.0") }, { {}, 1, now } };
    const AppcastItem offered = release(QStringLiteral("2.0"));
    // An expired or replaced feed still offers the release: offers() looks at the content of the
    // feed, not at its age.
    QCOMPARE(feed.offers(offered, installation), verdict != Verdict::NotOffered);
    const QString why = feed.whyRefuses(offered, installation, newestAccepted);
    // An empty reason means permission. Text with neither phrase becomes Verdict(-1), which equals
    // no expected value, so a reworded reason fails the test instead of passing as some other
    // refusal.
    const Verdict found = why.isEmpty()                 ? Verdict::May
        : why.contains(u"no longer offered")            ? Verdict::NotOffered
        : why.contains(u"has expired or been replaced") ? Verdict::ExpiredOrReplaced
                                                        : Verdict(-1);
    QCOMPARE(found, verdict);
}

QTEST_GUILESS_MAIN(NewestVerifiedFeedTest)
#include "tst_newestverifiedfeed.moc"
