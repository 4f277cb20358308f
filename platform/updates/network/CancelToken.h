#pragma once

#include <atomic>
#include <memory>
#include <QObject>

// The state a token's copies share; the signal reaches whoever waits on the work.
class CancelState : public QObject
{
    Q_OBJECT

public:
    std::atomic<bool> cancelled = false;

signals:
    void cancelledNow();
};

// Whether a piece of work is still wanted, shared between whoever may call it off and the work
// itself: copies share one state, so the work keeps its own copy for as long as it runs and asks
// it after each wait, while the caller cancels through another. A default token is never
// cancelled by anyone else; cancelling is final.
class CancelToken
{
public:
    CancelToken();

    // Marks the work unwanted and, on the token's thread, tells whoever waits on it.
    void cancel() const;
    bool isCancelled() const;
    // Calls `onCancel` when the token is cancelled, for as long as `context` lives.
    template <typename OnCancel> QMetaObject::Connection whenCancelled(const QObject *context, OnCancel onCancel) const;

    bool operator==(const CancelToken &other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<CancelState> m_state;
};

template <typename OnCancel>
QMetaObject::Connection CancelToken::whenCancelled(const QObject *context, OnCancel onCancel) const
{
    return QObject::connect(m_state.get(), &CancelState::cancelledNow, context, std::move(onCancel));
}
