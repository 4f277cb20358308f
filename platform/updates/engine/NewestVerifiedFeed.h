#pragma once

#include "Appcast.h"
#include "SystemIdentity.h"
#include "UpdateSelection.h"

#include <QDateTime>
#include <QList>
#include <QUrl>

// Whether two items are one release: the same version of the same archive. A release published
// again under the same version, with another archive, is another release.
bool isSameRelease(const AppcastItem &first, const AppcastItem &second);

// Who asks the newest verified feed: the running version, its system, and its channels, rollout
// group and time now.
struct InstallationContext
{
    QString runningVersion;
    SystemIdentity system;
    SelectionContext selection;
};

// The newest feed read and verified in this run: the word on which a release is installed.
struct NewestVerifiedFeed
{
    QUrl address;
    QList<AppcastItem> items;
    QDateTime signedAt; // of a signed feed
    QDateTime validUntil;

    // Whether it offers `release` for this installation to install: the same release, still
    // selected for it among those it may install itself.
    bool offers(const AppcastItem &release, const InstallationContext &installation) const;
    // Why `release` may not be installed now on its word: it no longer offers it, it has expired
    // (or never said until when it is valid), or a feed newer than it (`newestAccepted`, of its
    // address, perhaps by another running copy) was accepted since. Empty when it may.
    QString whyRefuses(
        const AppcastItem &release, const InstallationContext &installation, const QDateTime &newestAccepted) const;
};
