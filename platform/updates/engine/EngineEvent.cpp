/*
 * Translates what the engine reports into the public event and its documented name, by a linear
 * search of one constant table. An engine event reaches its name by way of its public event, so
 * the two lookups cannot disagree about a row.
 */
#include "EngineEvent.h"

#include <algorithm>
#include <array>

namespace {

using FacilityEvent = Solvane::UpdateFacility::Event;

// The table's size is deduced from its rows, so the compiler does not notice an enumerator that
// was given none.
struct EventRow
{
    EngineEvent engine;
    FacilityEvent facility;
    const char *name;
};

// The one table of events: the engine's, the public one and the name adopters read.
constexpr std::array kEvents {
    EventRow { EngineEvent::CheckingForUpdate, FacilityEvent::CheckingForUpdate, "checking-for-update" },
    EventRow { EngineEvent::UpdateAvailable, FacilityEvent::UpdateAvailable, "update-available" },
    EventRow { EngineEvent::UpdateNotAvailable, FacilityEvent::UpdateNotAvailable, "update-not-available" },
    EventRow { EngineEvent::Error, FacilityEvent::Error, "error" },
    EventRow { EngineEvent::DeltaUpdate, FacilityEvent::DeltaUpdate, "delta-update" },
    EventRow { EngineEvent::FullUpdate, FacilityEvent::FullUpdate, "full-update" },
    EventRow { EngineEvent::UpdateDownloaded, FacilityEvent::UpdateDownloaded, "update-downloaded" },
    EventRow { EngineEvent::BeforeQuitForUpdate, FacilityEvent::BeforeQuitForUpdate, "before-quit-for-update" },
};

// The result points into the constant table, so it stays valid for the whole run; null means that
// no row matched.
template <typename Matches> const EventRow *findEvent(Matches matches)
{
    const auto found = std::find_if(kEvents.begin(), kEvents.end(), matches);
    return found == kEvents.end() ? nullptr : &*found;
}

} // namespace

FacilityEvent facilityEvent(EngineEvent event)
{
    const EventRow *row = findEvent([event](const EventRow &candidate) { return candidate.engine == event; });
    Q_ASSERT(row);
    // Where Q_ASSERT is compiled out, an event without a row is reported as an error.
    return row ? row->facility : FacilityEvent::Error;
}

QString facilityEventName(FacilityEvent event)
{
    const EventRow *row = findEvent([event](const EventRow &candidate) { return candidate.facility == event; });
    return row ? QString::fromLatin1(row->name) : QString();
}

QString eventName(EngineEvent event)
{
    return facilityEventName(facilityEvent(event));
}
