#pragma once

#include "UpdateException.h"

#include <exception>
#include <optional>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>

// What work run off the UI thread came to: its result, or its UpdateException and that one's message.
template <typename Result> struct WorkOutcome
{
    std::optional<Result> result;
    QString failure;
    std::exception_ptr thrown; // as thrown, so that what kind of failure it was goes on with it

    // The result, or the work's UpdateException thrown again here.
    Result take()
    {
        if (!result) {
            if (thrown)
                std::rethrow_exception(thrown);
            throw UpdateException(failure);
        }
        return std::move(*result);
    }
};

// Runs work that may take long or meet hostile input (parsing, sanitising, hashing, unpacking) on
// a worker thread, so the UI thread only waits at an await: `(co_await offTheUiThread(work)).take()`.
// A plain function returning a future rather than a coroutine, so that the work is copied into
// the task it runs in and lives exactly as long as that. Await it through a named future, and
// give coroutines named arguments: g++ 12 destroys non-trivial temporaries of a co_await's full
// expression twice.
template <typename Work> auto offTheUiThread(Work work)
{
    using Result = std::invoke_result_t<Work>;
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;
    return QtConcurrent::run([work = std::move(work)]() mutable {
        WorkOutcome<Stored> outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome.result.emplace(true);
            } else {
                outcome.result.emplace(work());
            }
        } catch (const UpdateException &error) {
            outcome.failure = error.message();
            outcome.thrown = std::current_exception();
        }
        return outcome;
    });
}
