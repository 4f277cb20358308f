#pragma once

#include "Clock.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <QObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>
#include <SolvaneUpdates/UpdateFacility.h>

// The rule the schedule follows, as plain functions over milliseconds since the epoch: the
// schedule below decides by them, and the fleet benchmark runs them for many installations
// without a timer each.
namespace CheckRule {

// The longest interval between checks, a year, as the library promises it: with it, and times that
// a QDateTime holds, nothing the rule computes in milliseconds overflows.
constexpr qint64 kLongestIntervalSeconds = Solvane::UpdateFacility::longestCheckInterval;
// A deferral (Retry-After) holds checks back for at most this long after it was asked for.
constexpr qint64 kLongestDeferralMs = 24 * 3600 * 1000LL;
// A check that comes due is made after a random delay of up to this share of the interval...
constexpr qint64 kSpreadDivisor = 10;
// ...and, after the server asked for a pause (Retry-After), of up to the whole interval: every
// installation it turned away comes due at about the same time (a Retry-After date names one
// instant for all), and they ask again over an interval, as they would have without the outage.
constexpr qint64 kDeferredSpreadDivisor = 1;

struct State
{
    std::optional<qint64> lastCheck; // none: never checked
    qint64 interval = 0; // > 0
    std::optional<qint64> deferredUntil; // the next check not before this...
    std::optional<qint64> deferredAt; // ...as asked for at this time
};

struct Due
{
    qint64 at = 0; // when the next check comes due, before its delay
    bool deferred = false; // whether the server asked for a pause since the last check
};

// One interval after the last check; at once when there was none, or when the last check lies
// ahead (the clock was set back: the difference is not waited out). Not before a deferral, which
// counts for at most 24 hours after it was asked for, and not at all if it was asked for ahead of
// now (the clock was set back since). A deferral that ends before the interval does only widen
// the delay.
Due comesDue(const State &state, qint64 now);

// The longest random delay of a check that comes due.
inline qint64 longestSpread(qint64 interval, bool deferred)
{
    return interval / (deferred ? kDeferredSpreadDivisor : kSpreadDivisor);
}

// A delay drawn uniformly from [0, longest] by `unit` in [0, 1).
inline qint64 spread(qint64 longest, double unit)
{
    return std::min(longest, qint64(unit * double(longest + 1)));
}

// When the check is made: its delay after the later of when it came due and when the schedule
// noticed it was due (at a start, a wake from suspend, after the clock jumped). Fixed then, for
// this check.
inline qint64 checkTime(qint64 dueAt, qint64 noticedAt, qint64 delay)
{
    return std::max(dueAt, noticedAt) + delay;
}

} // namespace CheckRule

// When the next scheduled check is due: one interval after the last check, on the wall clock,
// with the last check remembered between runs. A restart therefore neither loses nor repeats a
// check, and a machine waking from suspend checks once, not once per missed interval. A check
// that comes due waits a random delay of up to a tenth of the interval, drawn for each check, so
// that installations that come due together (a suspend, a machine off, an outage) do not all ask
// at once. A server that asked for a pause (deferUntil) is not asked before it ends, for at most
// 24 hours; the pause is remembered between runs too.
class CheckSchedule : public QObject
{
    Q_OBJECT

public:
    CheckSchedule(Clock &clock, QSettings &settings, QObject *parent = nullptr,
        QRandomGenerator *random = QRandomGenerator::global());

    // 0 turns scheduled checks off; an interval beyond kLongestIntervalSeconds counts as that.
    void setInterval(qint64 seconds);
    // A check started (whatever started it): the next is due one interval later. Ends a deferral:
    // what the server answers this check decides the next one.
    void recordCheck();
    // The next scheduled check is not before `notBefore` (a server's Retry-After), held to 24 hours
    // from now. An invalid time ends a deferral.
    void deferUntil(const QDateTime &notBefore);
    QDateTime lastCheck() const;
    // When the next check is made, once its delay is drawn (it comes due); before that, when it
    // comes due. Invalid when off.
    QDateTime nextDue() const;
    // Until when checks are deferred, as it counts now; invalid when they are not.
    QDateTime deferredUntil() const;

signals:
    void due();

private:
    CheckRule::State state() const;
    void reconsider();

    Clock &m_clock;
    QSettings &m_settings;
    QRandomGenerator *m_random;
    qint64 m_interval = 0;
    // The check that came due: when it is made, and its drawn delay (ms since the epoch, ms).
    std::optional<qint64> m_checkAt;
    qint64 m_delay = 0;
    QTimer m_timer;
};
