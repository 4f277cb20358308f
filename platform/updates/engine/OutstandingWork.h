#pragma once

#include "CancelToken.h"
#include "FeedClient.h"
#include "UpdateException.h"
#include "UpdateFailure.h"

#include <optional>
#include <QCoroTask>
#include <QObject>
#include <type_traits>

// How a piece of work that may be called off ended: with its value, with the message of the
// UpdateException it threw, or cancelled (whatever else it came to).
template <typename Value> struct WorkEnd
{
    std::conditional_t<std::is_void_v<Value>, bool, std::optional<Value>> value {};
    QString failure;
    bool cancelled = false;
    bool transferFailed = false; // the failure was the server's or the network's
    std::optional<UpdateFailure> failureSaid; // the kind the failure said of itself, if any

    // How the work failed: as it said, else `onTransfer` for a failed transfer, else `otherwise`.
    UpdateFailure failureKind(UpdateFailure onTransfer, UpdateFailure otherwise) const
    {
        return failureSaid ? *failureSaid : transferFailed ? onTransfer : otherwise;
    }
};

// How a download and its install failed: a transfer's failure is the download's, anything else
// the install's, unless the failure says its own kind.
template <typename Value> UpdateFailure downloadFailureKind(const WorkEnd<Value> &ended)
{
    return ended.failureKind(UpdateFailure::Download, UpdateFailure::Install);
}

// One kind of work that runs at most once at a time and may be called off (a check, a download a
// person asked for, an automatic staging, release notes).
class WorkSlot
{
public:
    bool isRunning() const { return m_running.has_value(); }
    // Calls off the work running, if any; it ends as cancelled at its next wait.
    void cancel();
    // Runs `work` (a coroutine taking the CancelToken it is to heed) as this slot's work now.
    template <typename Work>
    auto run(Work work) -> QCoro::Task<WorkEnd<typename std::invoke_result_t<Work, CancelToken>::value_type>>;

private:
    // Work that ends clears its mark, unless it was called off and other work has taken its place.
    void end(const CancelToken &own);

    std::optional<CancelToken> m_running;
};

// The facility's coroutines under way, counted from their start to their end, and the slots of
// those that can be called off: at the facility's end every one is called off, and waited for.
class OutstandingWork : public QObject
{
    Q_OBJECT

public:
    // Counts a coroutine for as long as it lives.
    class Counted
    {
    public:
        explicit Counted(OutstandingWork &work);
        ~Counted();
        Counted(const Counted &) = delete;
        Counted &operator=(const Counted &) = delete;

    private:
        OutstandingWork &m_work;
    };

    WorkSlot check;
    WorkSlot install; // a download a person asked for
    WorkSlot quietStaging;
    WorkSlot notes;

    int count() const { return m_count; }
    // Once ending, nothing new starts.
    bool isEnding() const { return m_ending; }
    // Calls off every slot's work, and nothing new starts. The coroutines awaiting a transfer run
    // on to their ends (a cancelled one ends at once); work on a worker thread (verifying,
    // unpacking) cannot be stopped, only waited for.
    void abandon();
    // Abandons what is under way, then waits in an event loop of its own (no input reaches the
    // windows meanwhile) until the last coroutine ends or, at the latest, two minutes pass.
    void end();
    bool isWaiting() const { return m_waiting; }

signals:
    void allEnded();

private:
    int m_count = 0;
    bool m_ending = false;
    bool m_waiting = false;
};

template <typename Work>
auto WorkSlot::run(Work work) -> QCoro::Task<WorkEnd<typename std::invoke_result_t<Work, CancelToken>::value_type>>
{
    using Value = typename std::invoke_result_t<Work, CancelToken>::value_type;
    const CancelToken cancel;
    m_running = cancel;
    WorkEnd<Value> ended;
    try {
        // A named task: g++ 12 destroys a co_await's non-trivial temporaries twice.
        auto task = work(cancel);
        if constexpr (std::is_void_v<Value>) {
            co_await std::move(task);
            ended.value = true;
        } else {
            ended.value = co_await std::move(task);
        }
    } catch (const UpdateException &error) {
        ended.failure = error.message();
        ended.transferFailed = dynamic_cast<const TransferError *>(&error) != nullptr;
        if (const auto *classified = dynamic_cast<const ClassifiedUpdateException *>(&error))
            ended.failureSaid = classified->kind();
    }
    ended.cancelled = cancel.isCancelled();
    end(cancel);
    co_return ended;
}
