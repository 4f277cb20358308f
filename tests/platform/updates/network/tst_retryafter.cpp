/*
 * Checks retryAfterTime() against a table of header values, with the current time passed in rather
 * than read from the clock. Each row pairs a raw value with the number of seconds after kNow at
 * which the next request is allowed, and Qt Test runs readsRetryAfter() once per row. A negative
 * number stands for an empty result, so a date in the past has to be written as 0, never as a
 * negative offset.
 */
#include "RetryAfter.h"

#include <QTest>

// Retry-After values as servers send them, and as hostile or broken ones might, each with the
// time it allows a next request at (or none where the value is not understood).
class RetryAfterTest : public QObject
{
    Q_OBJECT

private slots:
    void readsRetryAfter_data();
    void readsRetryAfter();
};

namespace {
// The date rows are worked out from this moment: 09:10:00 on the same day is 600 seconds later.
// Moving it means recalculating them.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC); // a Tuesday
}

void RetryAfterTest::readsRetryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("seconds"); // after kNow; -1: not understood
    // Typed qint64 because Qt Test checks at run time that streamed data has the column's type; a
    // plain int would not match.
    const qint64 day = 24 * 3600;
    // delta-seconds
    QTest::newRow("seconds") << QByteArray("120") << qint64(120);
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("leading zeros") << QByteArray("000600") << qint64(600);
    QTest::newRow("spaces and a tab around") << QByteArray(" \t600 ") << qint64(600);
    QTest::newRow("one second short of a day") << QByteArray("86399") << day - 1;
    QTest::newRow("a day") << QByteArray("86400") << day;
    QTest::newRow("more than a day: capped") << QByteArray("86401") << day;
    QTest::newRow("a year: capped") << QByteArray("31536000") << day;
    // 2^63 is one more than a qint64 holds. A number too large to parse must still give the
    // longest wait, not count as not understood.
    QTest::newRow("past 2^63: capped") << QByteArray("9223372036854775808") << day;
    QTest::newRow("a hundred digits: capped") << QByteArray(100, '9') << day;
    // HTTP-dates: the three forms
    QTest::newRow("IMF-fixdate") << QByteArray("Tue, 15 Dec 2026 09:10:00 GMT") << qint64(600);
    QTest::newRow("RFC 850") << QByteArray("Tuesday, 15-Dec-26 09:10:00 GMT") << qint64(600);
    QTest::newRow("asctime") << QByteArray("Tue Dec 15 09:10:00 2026") << qint64(600);
    // asctime pads a one-digit day with a second space, so both spaces belong to the value.
    QTest::newRow("asctime, one-digit day")
        << QByteArray("Tue Dec  1 09:10:00 2026") << qint64(0); // two weeks ago: now
    // Crosses midnight but stays an hour below the cap, so the exact time is compared.
    QTest::newRow("asctime, next day") << QByteArray("Wed Dec 16 08:00:00 2026") << qint64(23 * 3600);
    // Second 60 is taken as second 59, hence 59 and not 60.
    QTest::newRow("leap second") << QByteArray("Tue, 15 Dec 2026 09:00:60 GMT") << qint64(59);
    QTest::newRow("in the past: now") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << qint64(0);
    // Read as 2094, the year would lie ahead and give a capped day; 0 shows it is taken as past.
    QTest::newRow("RFC 850, two-digit year of the last century")
        << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << qint64(0);
    QTest::newRow("far in the future: capped") << QByteArray("Fri, 31 Dec 9999 23:59:59 GMT") << day;
    QTest::newRow("two days ahead: capped") << QByteArray("Thu, 17 Dec 2026 09:00:00 GMT") << day;
    // What is not understood
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("spaces only") << QByteArray("   ") << qint64(-1);
    QTest::newRow("plus sign") << QByteArray("+5") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-1") << qint64(-1);
    QTest::newRow("fraction") << QByteArray("1.5") << qint64(-1);
    QTest::newRow("space inside") << QByteArray("1 20") << qint64(-1);
    QTest::newRow("hex") << QByteArray("0x10") << qint64(-1);
    QTest::newRow("unit") << QByteArray("120s") << qint64(-1);
    QTest::newRow("two values") << QByteArray("120, 60") << qint64(-1);
    // The literal is split so that the 0 does not join the octal escape, and the length 4 keeps
    // what follows the NUL. Without it the array would end at "12", a valid number of seconds.
    QTest::newRow("a NUL inside") << QByteArray("12\0"
                                                "0",
        4) << qint64(-1);
    QTest::newRow("non-ASCII digits") << QByteArray("\xd9\xa1\xd9\xa2") << qint64(-1);
    QTest::newRow("words") << QByteArray("soon") << qint64(-1);
    // Differs from the accepted IMF-fixdate row in the day name alone.
    QTest::newRow("wrong day of the week") << QByteArray("Mon, 15 Dec 2026 09:10:00 GMT") << qint64(-1);
    QTest::newRow("a day the month does not have") << QByteArray("Mon, 31 Nov 2026 09:10:00 GMT") << qint64(-1);
    QTest::newRow("hour 24") << QByteArray("Tue, 15 Dec 2026 24:00:00 GMT") << qint64(-1);
    QTest::newRow("another zone") << QByteArray("Tue, 15 Dec 2026 09:10:00 +0000") << qint64(-1);
    QTest::newRow("no zone") << QByteArray("Tue, 15 Dec 2026 09:10:00") << qint64(-1);
    QTest::newRow("ISO 8601") << QByteArray("2026-12-15T09:10:00Z") << qint64(-1);
    QTest::newRow("RFC 850 with a short day name") << QByteArray("Tue, 15-Dec-26 09:10:00 GMT") << qint64(-1);
    QTest::newRow("asctime with a zone") << QByteArray("Tue Dec 15 09:10:00 2026 GMT") << qint64(-1);
}

void RetryAfterTest::readsRetryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, seconds);
    const std::optional<QDateTime> time = retryAfterTime(value, kNow);
    // Returns before the dereference below. The conditional in the message keeps an empty optional
    // from being dereferenced if the message is evaluated on a pass too.
    if (seconds < 0) {
        QVERIFY2(!time, qPrintable(time ? time->toString(Qt::ISODate) : QString()));
        return;
    }
    QVERIFY(time);
    QCOMPARE(*time, kNow.addSecs(seconds));
}

QTEST_APPLESS_MAIN(RetryAfterTest)
#include "tst_retryafter.moc"
