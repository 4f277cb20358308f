/*
 * Calls off the running work and holds up shutdown until the counted coroutines have ended. Each
 * Counted raises the count while it lives, and the last one to go emits allEnded, which stops the
 * loop in end().
 */
#include "OutstandingWork.h"

#include "UpdateLogging.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void WorkSlot::cancel()
{
    // The slot is emptied before the token is cancelled, so it already reads as free.
    if (m_running)
        std::exchange(m_running, std::nullopt)->cancel();
}

void WorkSlot::end(const CancelToken &own)
{
    if (m_running == own)
        m_running.reset();
}

OutstandingWork::Counted::Counted(OutstandingWork &work)
    : m_work(work)
{
    ++m_work.m_count;
}

OutstandingWork::Counted::~Counted()
{
    if (--m_work.m_count == 0)
        emit m_work.allEnded();
}

void OutstandingWork::abandon()
{
    m_ending = true;
    check.cancel();
    install.cancel();
    quietStaging.cancel();
    notes.cancel();
}

void OutstandingWork::end()
{
    abandon();
    if (m_count == 0)
        return;
    // Once the application object is being torn down there is no event loop left to run them:
    // nothing is waited for then.
    if (QCoreApplication::closingDown())
        return;
    QEventLoop waiting;
    connect(this, &OutstandingWork::allEnded, &waiting, &QEventLoop::quit);
    QTimer::singleShot(std::chrono::minutes(2), &waiting, &QEventLoop::quit);
    m_waiting = true;
    // Asked again because the loop would miss an allEnded emitted before it starts, and would then
    // sit until the timer fires.
    if (m_count > 0)
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    m_waiting = false;
    if (m_count > 0)
        qCWarning(lcUpdatesCheck, "The update facility ended with %d tasks still running", m_count);
}
