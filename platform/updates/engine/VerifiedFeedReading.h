#pragma once

#include "Appcast.h"
#include "KeyList.h"
#include "SystemIdentity.h"
#include "UpdateManager.h"
#include "UpdateSelection.h"

#include <optional>
#include <QDateTime>

// What a check brings to the reading of a feed: what it trusts, the newest feed and timestamp it
// accepted before, and what it chooses for.
struct FeedReadingContext
{
    QByteArray publicKey; // base64; with neither it nor a key list, feeds are read unsigned
    std::optional<KeyList> keyList;
    QDateTime now;
    QDateTime newestAccepted;
    QDateTime newestTimestamp; // under a key list
    QString runningVersion;
    SystemIdentity system;
    SelectionContext selection;
    // Whether to ask which program updates `installFolder` (asked once: it runs a program).
    bool askUpdateManager = false;
    QString installFolder;
};

// What reading a feed came to.
struct FeedReading
{
    std::optional<AppcastItem> update;
    QString releaseNotes; // the offered item's, sanitised
    QDateTime signedAt; // of a signed feed
    QDateTime validUntil; // of a signed feed: its own, or its timestamp's where that ends sooner
    QDateTime timestampSignedAt; // under a key list
    QList<AppcastItem> items;
    QList<UnorderableItem> unorderable; // left out for a version that cannot be ordered
    std::optional<UpdateManager> updateManager; // when asked
};

// Verifies `document` as the build requires (a key: only what its publisher signed, and only
// while fresh; a key list: signed by its roles, with a fresh timestamp), reads it and chooses the
// update it offers. Meets whatever the server sent: run it off the UI thread. Throws UpdateException.
FeedReading readVerifiedFeed(const QByteArray &document, const FeedReadingContext &context);
