#pragma once

#include <QDateTime>
#include <QObject>

// The wall clock the check schedule reads. Tests put in a clock of their own and move it.
class Clock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual QDateTime now() const = 0;

signals:
    // The time jumped (a test moved it); due checks are looked at again at once.
    void jumped();
};

class SystemClock final : public Clock
{
public:
    using Clock::Clock;
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start, QObject *parent = nullptr)
        : Clock(parent)
        , m_now(start)
    {
    }
    QDateTime now() const override { return m_now; }
    void advance(qint64 seconds)
    {
        m_now = m_now.addSecs(seconds);
        emit jumped();
    }

private:
    QDateTime m_now;
};
