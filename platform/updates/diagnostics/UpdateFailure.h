#pragma once

#include "UpdateError.h"

#include <utility>

// How a check or an install failed, as UpdateFacility::Error tells it to a caller.
enum class UpdateFailure { Network, FeedInvalid, Signature, StaleFeed, Download, Install };

// An UpdateError that says how it failed. The steps that throw keep throwing UpdateError; the
// engine wraps a step whose failures are of one kind (failingAs), and reads the kind back where
// it reports the failure (failureOf).
class ClassifiedUpdateError : public UpdateError
{
public:
    ClassifiedUpdateError(UpdateFailure kind, const QString &message)
        : UpdateError(message)
        , m_kind(kind)
    {
    }
    UpdateFailure kind() const { return m_kind; }

private:
    UpdateFailure m_kind;
};

// Runs `step`: an UpdateError it throws goes on as a failure of `kind`, unless it says its own.
template <typename Step> decltype(auto) failingAs(UpdateFailure kind, Step &&step)
{
    try {
        return std::forward<Step>(step)();
    } catch (const ClassifiedUpdateError &) {
        throw;
    } catch (const UpdateError &error) {
        throw ClassifiedUpdateError(kind, error.message());
    }
}

// How `error` failed: as it says, else `otherwise`.
inline UpdateFailure failureOf(const UpdateError &error, UpdateFailure otherwise)
{
    const auto *classified = dynamic_cast<const ClassifiedUpdateError *>(&error);
    return classified ? classified->kind() : otherwise;
}
