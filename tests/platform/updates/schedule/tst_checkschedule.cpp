#include "CheckSchedule.h"

#include <limits>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The schedule on a clock the test moves: when checks come due, the random delay each waits, a
// server's pause (deferUntil), restarts and clocks set back. Moving the clock makes the schedule
// look again at once, so what is due is emitted before advance() returns.
class CheckScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dueChecksWaitARandomDelayDrawnPerCheck();
    void wakingLateChecksOnceAfterADelay();
    void deferralHoldsChecksBack();
    void shortDeferralChangesNothing();
    void deferralSurvivesARestart();
    void deferralIsHeldToADay();
    void clockSetBackWaitsNoDifference();
    void offIsOff();
    void hugeIntervalsNeverComeDueSooner_data();
    void hugeIntervalsNeverComeDueSooner();

private:
    static constexpr qint64 kHour = 3600;
    static constexpr qint64 kTenth = kHour / 10;
    std::unique_ptr<CheckSchedule> makeSchedule();
    // Moves the clock to `time`, rounded up to the second.
    void advanceTo(const QDateTime &time);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ManualClock> m_clock;
    QRandomGenerator m_random { 20261215 };
};

void CheckScheduleTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
}

void CheckScheduleTest::cleanup()
{
    m_settings.reset();
    m_folder.reset();
}

std::unique_ptr<CheckSchedule> CheckScheduleTest::makeSchedule()
{
    return std::make_unique<CheckSchedule>(*m_clock, *m_settings, nullptr, &m_random);
}

void CheckScheduleTest::advanceTo(const QDateTime &time)
{
    const qint64 ms = m_clock->now().msecsTo(time);
    m_clock->advance(ms <= 0 ? 0 : (ms + 999) / 1000);
}

void CheckScheduleTest::dueChecksWaitARandomDelayDrawnPerCheck()
{
    auto schedule = makeSchedule();
    QSignalSpy due(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(kHour);
    schedule->recordCheck();
    QSet<qint64> delays;
    for (int check = 0; check < 20; ++check) {
        const QDateTime comesDue = m_clock->now().addSecs(kHour);
        QCOMPARE(schedule->nextDue(), comesDue);
        m_clock->advance(kHour);
        const qint64 delay = comesDue.msecsTo(schedule->nextDue());
        QVERIFY2(delay >= 0 && delay <= kTenth * 1000, qPrintable(QString::number(delay)));
        delays.insert(delay);
        if (delay >= 1000) {
            QCOMPARE(due.size(), 0);
            m_clock->advance(delay / 1000 - (delay % 1000 == 0 ? 1 : 0)); // just short of it
            QCOMPARE(due.size(), 0);
        }
        advanceTo(schedule->nextDue());
        QCOMPARE(due.size(), 1);
        due.clear();
        schedule->recordCheck(); // as the facility does when the check starts
    }
    QVERIFY2(delays.size() >= 15, qPrintable(QString::number(delays.size()))); // drawn anew for each check
}

void CheckScheduleTest::wakingLateChecksOnceAfterADelay()
{
    auto schedule = makeSchedule();
    QSignalSpy due(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(kHour);
    schedule->recordCheck();
    // Five hours of suspend: the delay counts from the wake, not from when the check came due.
    m_clock->advance(5 * kHour);
    const QDateTime wake = m_clock->now();
    const qint64 delay = wake.msecsTo(schedule->nextDue());
    QVERIFY2(delay >= 0 && delay <= kTenth * 1000, qPrintable(QString::number(delay)));
    QCOMPARE(due.size(), delay == 0 ? 1 : 0);
    m_clock->advance(kTenth);
    QCOMPARE(due.size(), 1);
    schedule->recordCheck();
    QCOMPARE(schedule->nextDue(), m_clock->now().addSecs(kHour)); // one check, not five
    m_clock->advance(kHour - 1);
    QCOMPARE(due.size(), 1);
}

void CheckScheduleTest::deferralHoldsChecksBack()
{
    auto schedule = makeSchedule();
    QSignalSpy due(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(kHour);
    schedule->recordCheck();
    const QDateTime start = m_clock->now();
    schedule->deferUntil(start.addSecs(3 * kHour)); // the server said: not for three hours
    QCOMPARE(schedule->deferredUntil(), start.addSecs(3 * kHour));
    QCOMPARE(schedule->nextDue(), start.addSecs(3 * kHour));
    m_clock->advance(kHour + kTenth);
    QCOMPARE(due.size(), 0);
    m_clock->advance(2 * kHour - kTenth - 1);
    QCOMPARE(due.size(), 0);
    // Every installation the server turned away comes due at once: they ask again over an interval.
    m_clock->advance(1);
    const qint64 delay = m_clock->now().msecsTo(schedule->nextDue());
    QVERIFY2(delay >= 0 && delay <= kHour * 1000, qPrintable(QString::number(delay)));
    advanceTo(schedule->nextDue());
    QCOMPARE(due.size(), 1);
    schedule->recordCheck(); // ends the deferral
    QCOMPARE(schedule->deferredUntil(), QDateTime());
    QCOMPARE(schedule->nextDue(), m_clock->now().addSecs(kHour));
}

void CheckScheduleTest::shortDeferralChangesNothing()
{
    auto schedule = makeSchedule();
    schedule->setInterval(kHour);
    schedule->recordCheck();
    schedule->deferUntil(m_clock->now().addSecs(600)); // Retry-After: 600, within the interval
    QCOMPARE(schedule->nextDue(), m_clock->now().addSecs(kHour));
    // It only widens the delay: the server turned this installation away.
    m_clock->advance(kHour);
    const qint64 delay = m_clock->now().msecsTo(schedule->nextDue());
    QVERIFY2(delay >= 0 && delay <= kHour * 1000, qPrintable(QString::number(delay)));
    schedule->deferUntil(QDateTime()); // an invalid time ends a deferral
    QCOMPARE(schedule->deferredUntil(), QDateTime());
}

void CheckScheduleTest::deferralSurvivesARestart()
{
    const QDateTime start = m_clock->now();
    {
        auto schedule = makeSchedule();
        schedule->setInterval(kHour);
        schedule->recordCheck();
        schedule->deferUntil(start.addSecs(5 * kHour));
    }
    m_clock->advance(2 * kHour);
    m_settings = std::make_unique<QSettings>(m_folder->filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    auto schedule = makeSchedule();
    QSignalSpy due(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(kHour);
    QCOMPARE(schedule->lastCheck(), start);
    QCOMPARE(schedule->deferredUntil(), start.addSecs(5 * kHour));
    m_clock->advance(3 * kHour - 1);
    QCOMPARE(due.size(), 0);
    m_clock->advance(1); // due: the check waits its delay
    m_clock->advance(kHour);
    QCOMPARE(due.size(), 1);
}

void CheckScheduleTest::deferralIsHeldToADay()
{
    auto schedule = makeSchedule();
    QSignalSpy due(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(kHour);
    schedule->recordCheck();
    const QDateTime start = m_clock->now();
    schedule->deferUntil(start.addDays(3650));
    QCOMPARE(schedule->deferredUntil(), start.addDays(1));
    // Settings written by hand (or by another version) that defer for ever are held to a day too.
    m_settings->setValue(
        QStringLiteral("updates/deferredUntil"), QDateTime(QDate(9999, 1, 1), QTime()).toSecsSinceEpoch());
    schedule = makeSchedule();
    QSignalSpy dueAfterRestart(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(kHour);
    QCOMPARE(schedule->deferredUntil(), start.addDays(1));
    m_clock->advance(24 * kHour - 1);
    QCOMPARE(dueAfterRestart.size(), 0);
    m_clock->advance(1);
    m_clock->advance(kHour);
    QCOMPARE(dueAfterRestart.size(), 1);
}

void CheckScheduleTest::clockSetBackWaitsNoDifference()
{
    auto schedule = makeSchedule();
    QSignalSpy due(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(kHour);
    schedule->recordCheck();
    schedule->deferUntil(m_clock->now().addSecs(20 * kHour));
    // Set back a day: neither the last check nor the deferral, both "ahead", holds checks back.
    m_clock->advance(-24 * kHour);
    QCOMPARE(schedule->deferredUntil(), QDateTime());
    const qint64 delay = m_clock->now().msecsTo(schedule->nextDue());
    QVERIFY2(delay >= 0 && delay <= kTenth * 1000, qPrintable(QString::number(delay)));
    m_clock->advance(kTenth);
    QCOMPARE(due.size(), 1);
    schedule->recordCheck();
    QCOMPARE(schedule->nextDue(), m_clock->now().addSecs(kHour));

    // Set back while a check waits its delay: the delay counts again from now.
    m_clock->advance(kHour);
    const qint64 waiting = m_clock->now().msecsTo(schedule->nextDue());
    m_clock->advance(-10 * kHour);
    QCOMPARE(m_clock->now().msecsTo(schedule->nextDue()), waiting);
}

void CheckScheduleTest::hugeIntervalsNeverComeDueSooner_data()
{
    QTest::addColumn<qint64>("interval");
    QTest::newRow("a year") << CheckRule::kLongestIntervalSeconds;
    QTest::newRow("2^53 seconds") << (qint64(1) << 53);
    QTest::newRow("INT64_MAX seconds") << std::numeric_limits<qint64>::max();
}

// Intervals past the longest count as the longest: in milliseconds they would overflow, and a
// check would come due within a minute.
void CheckScheduleTest::hugeIntervalsNeverComeDueSooner()
{
    QFETCH(qint64, interval);
    auto schedule = makeSchedule();
    QSignalSpy due(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(interval);
    schedule->recordCheck();
    QCOMPARE(schedule->nextDue(), m_clock->now().addSecs(CheckRule::kLongestIntervalSeconds));
    m_clock->advance(CheckRule::kLongestIntervalSeconds - 1);
    QCOMPARE(due.size(), 0);
}

void CheckScheduleTest::offIsOff()
{
    auto schedule = makeSchedule();
    QSignalSpy due(schedule.get(), &CheckSchedule::due);
    schedule->setInterval(kHour); // never checked: due, after its delay
    m_clock->advance(kTenth);
    QCOMPARE(due.size(), 1);
    schedule->setInterval(0);
    QCOMPARE(schedule->nextDue(), QDateTime());
    m_clock->advance(10 * kHour);
    QCOMPARE(due.size(), 1);
}

QTEST_GUILESS_MAIN(CheckScheduleTest)
#include "tst_checkschedule.moc"
