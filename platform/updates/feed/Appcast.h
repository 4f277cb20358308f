#pragma once

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// A delta update of a release: what turns the installation of `fromVersion` into the release.
struct AppcastDelta
{
    QString fromVersion;
    QUrl url;
    qint64 length = -1;
    QString edSignature;
};

// One release announced by an appcast feed.
struct AppcastItem
{
    QString title;
    QString pubDate;
    QString description; // release notes as HTML, unsanitised
    QUrl link; // the product's page for this release
    QString version; // machine version, compared against the running one
    QString shortVersionString;
    QUrl releaseNotesLink;
    QByteArray releaseNotesSha256; // hex, where the feed fixes what the link must hold
    QString minimumSystemVersion;
    QString maximumSystemVersion;
    bool criticalUpdate = false;
    QString os;
    QUrl enclosureUrl;
    qint64 enclosureLength = -1;
    QString enclosureType;
    QString edSignature;
    // Of an enclosure that is a Windows installer (an MSI or a setup program): the setup program's
    // arguments, separated by blanks, and "perMachine" where it installs for every user.
    QString installerArguments;
    QString installScope;
    QList<AppcastDelta> deltas; // from <deltas>, each an enclosure with deltaFrom
    // Publisher controls: the channel the item is for (empty: everyone); a phased rollout, where
    // each installation's group waits group × interval seconds after pubDate; the oldest version
    // that may install it automatically (older ones are sent to its download page); and an
    // announcement only, which has no archive of its own.
    QString channel;
    qint64 phasedRolloutInterval = 0;
    QString minimumAutoupdateVersion;
    bool informationalUpdate = false;
    // The fields the item says more than once, with different values; the first value is kept,
    // and the item is held back as the longest rollout (a reader cannot know what was meant).
    QStringList conflictingFields;

    QString displayVersion() const { return shortVersionString.isEmpty() ? version : shortVersionString; }
};

struct Appcast
{
    QList<AppcastItem> items;
    // When a signed feed was signed and until when it is valid (invalid where it does not say).
    QDateTime signedAt;
    QDateTime validUntil;
    // Items left out because they lack a version, or a download address without being
    // informational.
    int incompleteItems = 0;
};

// The largest feed installations read (its signature trailers included); a server that sends more
// is refused, and the publisher's tool reads no more of a feed either.
constexpr qint64 kLargestFeedDocument = 4 * 1024 * 1024;

// Reads an RSS 2.0 appcast. The update fields are matched by local name in whatever namespace the
// feed puts them, as elements of the item or attributes of its enclosure. A document type
// declaration is refused outright, so no entity is ever expanded.
// Throws UpdateException ("The update feed is not a valid appcast: line L, column C: ...").
Appcast parseAppcast(const QByteArray &document);
