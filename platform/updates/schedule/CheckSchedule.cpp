#include "CheckSchedule.h"

#include <algorithm>

namespace {
const QString kLastCheckKey = QStringLiteral("updates/lastCheck");
const QString kDeferredUntilKey = QStringLiteral("updates/deferredUntil");
const QString kDeferredAtKey = QStringLiteral("updates/deferredAt");
// Wall-clock time can jump (suspend, clock changes) without timers noticing, so a long wait is
// taken in steps and the clock read again after each.
constexpr qint64 kLongestWaitMs = 60 * 1000;

std::optional<qint64> storedMs(const QSettings &settings, const QString &key)
{
    bool ok = false;
    const qint64 seconds = settings.value(key).toLongLong(&ok);
    // Seconds since the epoch that a QDateTime can hold and milliseconds cannot overflow.
    if (!ok || seconds < 0 || seconds > 253402300799LL)
        return std::nullopt;
    return seconds * 1000;
}
} // namespace

namespace CheckRule {

Due comesDue(const State &state, qint64 now)
{
    Due due;
    due.at = state.lastCheck && *state.lastCheck <= now ? *state.lastCheck + state.interval : now;
    if (state.deferredUntil && state.deferredAt && *state.deferredAt <= now) {
        due.at = std::max(due.at, std::min(*state.deferredUntil, *state.deferredAt + kLongestDeferralMs));
        due.deferred = true;
    }
    return due;
}

} // namespace CheckRule

CheckSchedule::CheckSchedule(Clock &clock, QSettings &settings, QObject *parent, QRandomGenerator *random)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(settings)
    , m_random(random)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CheckSchedule::reconsider);
    connect(&m_clock, &Clock::jumped, this, &CheckSchedule::reconsider);
}

void CheckSchedule::setInterval(qint64 seconds)
{
    seconds = std::clamp<qint64>(seconds, 0, CheckRule::kLongestIntervalSeconds);
    if (seconds != m_interval)
        m_checkAt.reset();
    m_interval = seconds;
    reconsider();
}

void CheckSchedule::recordCheck()
{
    m_settings.setValue(kLastCheckKey, m_clock.now().toSecsSinceEpoch());
    m_settings.remove(kDeferredUntilKey);
    m_settings.remove(kDeferredAtKey);
    m_settings.sync();
    m_checkAt.reset(); // the next check draws its own delay
    reconsider();
}

void CheckSchedule::deferUntil(const QDateTime &notBefore)
{
    const QDateTime now = m_clock.now();
    if (notBefore.isValid()) {
        const QDateTime until = std::min(notBefore, now.addMSecs(CheckRule::kLongestDeferralMs));
        m_settings.setValue(kDeferredUntilKey, until.toSecsSinceEpoch());
        m_settings.setValue(kDeferredAtKey, now.toSecsSinceEpoch());
    } else {
        m_settings.remove(kDeferredUntilKey);
        m_settings.remove(kDeferredAtKey);
    }
    m_settings.sync();
    m_checkAt.reset();
    reconsider();
}

QDateTime CheckSchedule::lastCheck() const
{
    const QVariant stored = m_settings.value(kLastCheckKey);
    return stored.isValid() ? QDateTime::fromSecsSinceEpoch(stored.toLongLong(), Qt::UTC) : QDateTime();
}

CheckRule::State CheckSchedule::state() const
{
    return { storedMs(m_settings, kLastCheckKey), m_interval * 1000, storedMs(m_settings, kDeferredUntilKey),
        storedMs(m_settings, kDeferredAtKey) };
}

QDateTime CheckSchedule::nextDue() const
{
    if (m_interval <= 0)
        return {};
    if (m_checkAt)
        return QDateTime::fromMSecsSinceEpoch(*m_checkAt, Qt::UTC);
    return QDateTime::fromMSecsSinceEpoch(CheckRule::comesDue(state(), m_clock.now().toMSecsSinceEpoch()).at, Qt::UTC);
}

QDateTime CheckSchedule::deferredUntil() const
{
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    CheckRule::State deferral = state();
    deferral.lastCheck = now; // so that only the deferral can put the check later than now
    deferral.interval = 0;
    const CheckRule::Due due = CheckRule::comesDue(deferral, now);
    return due.at > now ? QDateTime::fromMSecsSinceEpoch(due.at, Qt::UTC) : QDateTime();
}

void CheckSchedule::reconsider()
{
    m_timer.stop();
    if (m_interval <= 0) {
        m_checkAt.reset();
        return;
    }
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    const CheckRule::Due comes = CheckRule::comesDue(state(), now);
    if (comes.at > now) {
        // Not due (again: the clock may have been set back past it).
        m_checkAt.reset();
        m_timer.start(int(std::min(comes.at - now, kLongestWaitMs)));
        return;
    }
    if (!m_checkAt) {
        // It came due: its delay is drawn once, for this check.
        m_delay = CheckRule::spread(
            CheckRule::longestSpread(m_interval * 1000, comes.deferred), m_random->generateDouble());
        m_checkAt = CheckRule::checkTime(comes.at, now, m_delay);
    } else if (*m_checkAt - m_delay > now) {
        m_checkAt = now + m_delay; // the clock was set back: the delay counts from now, not from then
    }
    if (*m_checkAt > now) {
        m_timer.start(int(std::min(*m_checkAt - now, kLongestWaitMs)));
        return;
    }
    emit due(); // a check that starts records itself, which arms the timer again
    if (!m_timer.isActive())
        m_timer.start(int(kLongestWaitMs));
}
