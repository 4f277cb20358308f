#include "CheckSchedule.h"

#include <algorithm>

namespace {
const QString kLastCheckKey = QStringLiteral("updates/lastCheck");
// Wall-clock time can jump (suspend, clock changes) without timers noticing, so a long wait is
// taken in steps and the clock read again after each.
constexpr qint64 kLongestWaitMs = 60 * 1000;
} // namespace

CheckSchedule::CheckSchedule(Clock &clock, QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(settings)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CheckSchedule::reconsider);
    connect(&m_clock, &Clock::jumped, this, &CheckSchedule::reconsider);
}

void CheckSchedule::setInterval(qint64 seconds)
{
    m_interval = seconds;
    reconsider();
}

void CheckSchedule::recordCheck()
{
    m_settings.setValue(kLastCheckKey, m_clock.now().toSecsSinceEpoch());
    m_settings.sync();
    reconsider();
}

QDateTime CheckSchedule::lastCheck() const
{
    const QVariant stored = m_settings.value(kLastCheckKey);
    return stored.isValid() ? QDateTime::fromSecsSinceEpoch(stored.toLongLong(), Qt::UTC) : QDateTime();
}

QDateTime CheckSchedule::nextDue() const
{
    if (m_interval <= 0)
        return {};
    const QDateTime last = lastCheck();
    const QDateTime now = m_clock.now();
    // A last check in the future means the clock was set back; do not wait out the difference.
    if (!last.isValid() || last > now)
        return now;
    return last.addSecs(m_interval);
}

void CheckSchedule::reconsider()
{
    m_timer.stop();
    const QDateTime next = nextDue();
    if (!next.isValid())
        return;
    const qint64 remainingMs = m_clock.now().msecsTo(next);
    if (remainingMs <= 0) {
        emit due(); // a check that starts records itself, which arms the timer again
        if (!m_timer.isActive())
            m_timer.start(int(kLongestWaitMs));
        return;
    }
    m_timer.start(int(std::min(remainingMs, kLongestWaitMs)));
}
