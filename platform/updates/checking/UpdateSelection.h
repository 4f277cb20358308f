#pragma once

#include "Appcast.h"
#include "SystemIdentity.h"

#include <optional>
#include <QDateTime>
#include <QStringList>

// What the installation brings to the choice besides its version and system: the channels its
// build follows, the phased-rollout group it drew (1 to 7), and the time now (without one,
// nothing is phased).
struct SelectionContext
{
    QStringList channels;
    int rolloutGroup = 1;
    QDateTime now;
    // Only items this version may install itself (not announcements, nor those it is too old for).
    bool installableOnly = false;
};

// The newest item that this system can install, whatever the order of the feed: its os is this
// system's or unset, its system-version bounds admit this system, its channel is one the build
// follows or unset, its phased rollout has reached this installation's group (a critical update
// is never held back), and its download address is one the facility may fetch (an informational
// item needs none). Empty when no such item is newer than the running version.
std::optional<AppcastItem> selectUpdate(const QList<AppcastItem> &items, const QString &runningVersion,
    const SystemIdentity &system, const SelectionContext &context = {});

// Whether the item is for a person to install by hand from its download page: it only
// announces, or this version is older than the oldest it may be installed over automatically.
bool needsManualInstall(const AppcastItem &item, const QString &runningVersion);
