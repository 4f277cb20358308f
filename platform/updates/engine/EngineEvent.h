#pragma once

#include <QString>
#include <SolvaneUpdates/UpdateFacility.h>

// What the engine reports, in the order it may happen during a check and an install.
enum class EngineEvent {
    CheckingForUpdate,
    UpdateAvailable,
    UpdateNotAvailable,
    Error,
    // How an install got the new version: a delta, or the full archive.
    DeltaUpdate,
    FullUpdate,
    UpdateDownloaded,
    BeforeQuitForUpdate,
};

// The public event that `event` is reported as.
Solvane::UpdateFacility::Event facilityEvent(EngineEvent event);
// The documented name of `event` ("checking-for-update", ...); empty for a value outside the enum.
QString facilityEventName(Solvane::UpdateFacility::Event event);
QString eventName(EngineEvent event);
