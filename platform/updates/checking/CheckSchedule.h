#pragma once

#include "Clock.h"

#include <memory>
#include <QObject>
#include <QSettings>
#include <QTimer>

// When the next scheduled check is due: one interval after the last check, on the wall clock,
// with the last check remembered between runs. A restart therefore neither loses nor repeats a
// check, and a machine waking from suspend checks once, not once per missed interval.
class CheckSchedule : public QObject
{
    Q_OBJECT

public:
    CheckSchedule(Clock &clock, QSettings &settings, QObject *parent = nullptr);

    // 0 turns scheduled checks off.
    void setInterval(qint64 seconds);
    void recordCheck();
    QDateTime lastCheck() const;
    QDateTime nextDue() const; // invalid when off

signals:
    void due();

private:
    void reconsider();

    Clock &m_clock;
    QSettings &m_settings;
    qint64 m_interval = 0;
    QTimer m_timer;
};
