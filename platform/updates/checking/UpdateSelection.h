#pragma once

#include "Appcast.h"
#include "SystemIdentity.h"

#include <optional>

// The newest item that this system can install, whatever the order of the feed: its os is this
// system's or unset, its system-version bounds admit this system, and its download address is
// one the facility may fetch. Empty when no such item is newer than the running version.
std::optional<AppcastItem> selectUpdate(
    const QList<AppcastItem> &items, const QString &runningVersion, const SystemIdentity &system);
