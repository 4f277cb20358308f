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
// is never held back), its download address is one the facility may fetch (an informational
// item needs none), and its version can be ordered (compareReleaseVersions). Empty when no such
// item is newer than the running version, or when the running version cannot be ordered.
std::optional<AppcastItem> selectUpdate(const QList<AppcastItem> &items, const QString &runningVersion,
    const SystemIdentity &system, const SelectionContext &context = {});

// An item that selectUpdate would have weighed but for its version, which cannot be ordered.
struct UnorderableItem
{
    QString version;
    QString problem; // why, as releaseVersionProblem says
};

struct UpdateChoice
{
    std::optional<AppcastItem> update; // as selectUpdate chooses
    QList<UnorderableItem> unorderable;
};

// The choice of selectUpdate, with the items it left out for their version, each also logged
// with the reason. Throws UpdateException when the running version cannot be ordered, since then no
// item could be said to be newer or not.
UpdateChoice chooseUpdate(const QList<AppcastItem> &items, const QString &runningVersion, const SystemIdentity &system,
    const SelectionContext &context = {});

// A sentence for the person told that the application is up to date, naming the versions left
// out because they cannot be ordered against it; empty when there are none.
QString unorderableVersionsNote(const QList<UnorderableItem> &unorderable);

// Whether the item is for a person to install by hand from its download page: it only
// announces, or this version is older than the oldest it may be installed over automatically,
// or that oldest version cannot be ordered against this one.
bool needsManualInstall(const AppcastItem &item, const QString &runningVersion);
