#pragma once

#include "KeyList.h"

#include <functional>
#include <optional>

// How an installation moves from the key list it trusts to the publisher's newest, one version at
// a time, so that an installation many rotations behind still follows every one of them.
//
// The list after version N is accepted only when it is version N+1 and a threshold of N's root keys
// and a threshold of its own root keys signed it: the old keys vouch for the new ones, and the new
// ones show they are held. A release or timestamp key of N+1 that is a root key of N, or of a list
// before it on the walk, is refused: a root key never moves into an online role. Throws
// UpdateException otherwise.
KeyList nextTrustedKeyList(const KeyList &trusted, const QByteArray &candidateDocument);

// The document of a version, or nothing when the publisher has none (yet).
using KeyListSource = std::function<std::optional<QByteArray>(qint64 version)>;

// The most lists one walk follows. A publisher who rotates keys every month stays within it for
// twenty years; someone holding the root keys and serving lists without end is stopped after at
// most 16 MiB. The next walk goes on from where this one stopped.
constexpr qint64 kMostKeyListSteps = 256;

// Each list a walk accepted, in order, for the caller to keep as it goes: a later list that is
// refused, or a newest one that has expired, then leaves the installation where it got to, and the
// next walk starts there instead of repeating the same steps.
using KeyListAccepted = std::function<void(const KeyList &list)>;

// Follows the lists after `trusted` (asking for version N+1, N+2, ...) until the source has none or
// kMostKeyListSteps were followed, and returns the newest, for the caller to store and use. Lists on
// the way may have expired (an installation long offline catches up through them); the newest may
// not have at `now`: its refusal names both times, so that a wrong clock shows. Throws UpdateException,
// after `accepted` has been told of every list accepted before the refusal.
KeyList newestTrustedKeyList(
    const KeyList &trusted, const KeyListSource &source, const QDateTime &now, const KeyListAccepted &accepted = {});

// Why `list` is no longer trusted at `now`, naming the system clock.
QString keyListExpiredMessage(const KeyList &list, const QDateTime &now);
