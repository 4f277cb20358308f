/*
 * Runs date texts through parseFeedDate and compares the instants they give in UTC. One table
 * holds both kinds of row: those with an instant must be read as exactly that, and those with an
 * empty one must give an invalid QDateTime. Most accepted rows name the same moment in different
 * spellings, so a difference points at the part of the date that varies.
 */
#include "FeedDate.h"

#include <QTest>

// Dates as feeds write them, each with the instant it names (UTC) or none where it names none.
class FeedDateTest : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatFeedsWrite_data();
    void readsWhatFeedsWrite();
};

void FeedDateTest::readsWhatFeedsWrite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("instant"); // ISO 8601 in UTC; empty: not a date
    const QString nine = QStringLiteral("2026-12-15T09:00:00Z");
    QTest::newRow("numeric zone") << "Tue, 15 Dec 2026 09:00:00 +0000" << nine;
    // The offset is taken off the local time: 10:30 less 1:30 is 09:00 UTC.
    QTest::newRow("other numeric zone") << "Tue, 15 Dec 2026 10:30:00 +0130" << nine;
    QTest::newRow("negative zone") << "Tue, 15 Dec 2026 04:00:00 -0500" << nine;
    QTest::newRow("GMT") << "Tue, 15 Dec 2026 09:00:00 GMT" << nine;
    QTest::newRow("gmt in lower case") << "tue, 15 dec 2026 09:00:00 gmt" << nine;
    QTest::newRow("UT") << "Tue, 15 Dec 2026 09:00:00 UT" << nine;
    QTest::newRow("EST") << "Tue, 15 Dec 2026 04:00:00 EST" << nine;
    // PDT is seven hours behind UTC, so 02:00 becomes 09:00; EST above is five behind.
    QTest::newRow("PDT") << "Tue, 15 Dec 2026 02:00:00 PDT" << nine;
    QTest::newRow("military Z") << "Tue, 15 Dec 2026 09:00:00 Z" << nine;
    QTest::newRow("a comment after the zone") << "Tue, 15 Dec 2026 09:00:00 +0000 (UTC)" << nine;
    QTest::newRow("no day of the week") << "15 Dec 2026 09:00:00 +0000" << nine;
    QTest::newRow("no seconds") << "Tue, 15 Dec 2026 09:00 +0000" << nine;
    QTest::newRow("one-digit day, folded spaces") << "Tue,  1 Dec 2026   09:00:00  +0000"
                                                  << "2026-12-01T09:00:00Z";
    // 26 is read as 2026 and 99, in the next row, as 1999. The day of the week has to fit the year
    // chosen: 15 December is a Tuesday in 2026 and a Wednesday in 1999.
    QTest::newRow("two-digit year, this century") << "Tue, 15 Dec 26 09:00:00 +0000" << nine;
    QTest::newRow("two-digit year, the last") << "Wed, 15 Dec 99 09:00:00 +0000"
                                              << "1999-12-15T09:00:00Z";
    // Three digits count from 1900: 1900 + 126 is 2026.
    QTest::newRow("three-digit year") << "Tue, 15 Dec 126 09:00:00 +0000" << nine;
    QTest::newRow("ISO 8601, Z") << "2026-12-15T09:00:00Z" << nine;
    QTest::newRow("ISO 8601, offset") << "2026-12-15T10:00:00+01:00" << nine;
    QTest::newRow("ISO 8601, milliseconds") << "2026-12-15T09:00:00.000Z" << nine;
    // What names no instant, or names one only by guessing.
    QTest::newRow("wrong day of the week") << "Mon, 15 Dec 2026 09:00:00 +0000"
                                           << "";
    // Refused, not carried over into 1 December.
    QTest::newRow("a day the month does not have") << "Thu, 31 Nov 2026 09:00:00 +0000"
                                                   << "";
    // Zone names are a fixed set. An unknown one is refused and not read as UTC, which would be an
    // hour off here.
    QTest::newRow("an unknown zone") << "Tue, 15 Dec 2026 09:00:00 CET"
                                     << "";
    QTest::newRow("minutes of offset past 59") << "Tue, 15 Dec 2026 09:00:00 +0090"
                                               << "";
    QTest::newRow("hour 24") << "Tue, 15 Dec 2026 24:00:00 +0000"
                             << "";
    // Without a zone the text fits many instants, so neither UTC nor local time is assumed; the
    // ISO form below is held to the same rule.
    QTest::newRow("no zone") << "Tue, 15 Dec 2026 09:00:00"
                             << "";
    QTest::newRow("ISO 8601 without a zone") << "2026-12-15T09:00:00"
                                             << "";
    QTest::newRow("an open comment") << "Tue, 15 Dec 2026 09:00:00 +0000 (UTC"
                                     << "";
    QTest::newRow("words") << "last Tuesday"
                           << "";
    QTest::newRow("empty") << ""
                           << "";
}

void FeedDateTest::readsWhatFeedsWrite()
{
    QFETCH(QString, text);
    QFETCH(QString, instant);
    const QDateTime read = parseFeedDate(text);
    if (instant.isEmpty()) {
        // On failure the message shows the date that was read where none should have been.
        QVERIFY2(!read.isValid(), qPrintable(read.toString(Qt::ISODate)));
    } else {
        QVERIFY(read.isValid());
        // QDateTime compares instants, so the result may carry another offset than the expected
        // UTC value and still be equal.
        QCOMPARE(read, QDateTime::fromString(instant, Qt::ISODate));
    }
}

// Gives the tests a QCoreApplication but no GUI, so they run without a display.
QTEST_GUILESS_MAIN(FeedDateTest)
#include "tst_feeddate.moc"
