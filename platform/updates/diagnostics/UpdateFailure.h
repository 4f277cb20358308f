#pragma once

#include "UpdateException.h"

#include <utility>

// How a check or an install failed, as UpdateFacility::Error tells it to a caller.
enum class UpdateFailure { Network, FeedInvalid, Signature, StaleFeed, Download, Install };

// An UpdateException that says how it failed. The steps that throw keep throwing UpdateException; the
// engine wraps a step whose failures are of one kind (failingAs), and reads the kind back where
// it reports the failure (failureOf).
class ClassifiedUpdateException : public UpdateException
{
public:
    ClassifiedUpdateException(UpdateFailure kind, const QString &message)
        : UpdateException(message)
        , m_kind(kind)
    {
    }
    UpdateFailure kind() const { return m_kind; }

private:
    UpdateFailure m_kind;
};

// Runs `step`: an UpdateException it throws goes on as a failure of `kind`, unless it says its own.
template <typename Step> decltype(auto) failingAs(UpdateFailure kind, Step &&step)
{
    try {
        return std::forward<Step>(step)();
    } catch (const ClassifiedUpdateException &) {
        throw;
    } catch (const UpdateException &error) {
        throw ClassifiedUpdateException(kind, error.message());
    }
}

// How `error` failed: as it says, else `otherwise`.
inline UpdateFailure failureOf(const UpdateException &error, UpdateFailure otherwise)
{
    const auto *classified = dynamic_cast<const ClassifiedUpdateException *>(&error);
    return classified ? classified->kind() : otherwise;
}
