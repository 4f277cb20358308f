#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// One release as the publisher describes it.
struct ReleaseItem
{
    QString version;
    QString shortVersion;
    QString title;
    QUrl url;
    qint64 length = 0;
    QString signature;
    QString os;
    // Of a Windows installer (an MSI or a setup program): the setup program's arguments, and
    // whether it installs for every user.
    QString installerArguments;
    bool perMachine = false;
    QString releaseNotesHtml;
    QString minimumSystemVersion;
    bool critical = false;
    // A linked release-notes document, and the SHA-256 (hex) of what it holds, which the signed
    // item fixes so that clients show the document only as published.
    QUrl releaseNotesLink;
    QByteArray releaseNotesSha256;
    // Delta updates to this release, each from an earlier version.
    struct Delta
    {
        QString fromVersion;
        QUrl url;
        qint64 length = 0;
        QString signature;
    };
    QList<Delta> deltas;
    // Publisher controls: the channel (empty: everyone), a phased rollout's step in seconds (0:
    // none), the oldest version that may install it automatically, the release's page (where
    // people who install by hand go), and an announcement with no archive.
    QString channel;
    qint64 phasedRolloutInterval = 0;
    QString minimumAutoupdateVersion;
    QUrl link;
    bool informational = false;
};

// How the written feed is signed: with every key (the first is the release key; more are for a
// key rotation, so that installations of either key read it), valid from now for `validFor`.
struct FeedSigning
{
    QStringList privateKeyPaths;
    qint64 validForSeconds = 14 * 24 * 3600;
    // An existing feed without a signature is signed only when the publisher says so (once, when
    // moving to signed feeds): anyone who could change the file could have stripped one.
    bool adoptUnsignedFeed = false;
    // A feed this key signed that its record does not place where it is now is signed only when
    // the publisher says it was moved there: otherwise it could be an older copy put back.
    bool feedMoved = false;
};

// What a new feed's channel says of the application whose releases it lists; a feed that exists
// keeps its own channel. The title is needed, the link (the application's page) and description
// only where given.
struct FeedChannel
{
    QString title;
    QUrl link;
    QString description;
};

// What writing an item did.
struct AppcastChange
{
    bool replacedAnItem = false; // an item of the same version was there, and is replaced
    bool startedTheFeed = false; // there was no feed, and a new one was written
    // The feed carried a timestamp, which named the old bytes: the new feed has none until the
    // timestamp job runs.
    bool droppedTheTimestamp = false;
};

// Adds the item to the appcast at `path`, or replaces the item of the same version, keeping the
// items it did not write as they are and the newest first. A missing file is started afresh,
// with `channel`, which must then have a title.
// Refuses what clients would silently ignore or misread: a version that is not a release version,
// an address the client may not fetch, an unknown system, and a version that orders below an
// item published earlier. An existing feed that is signed must be signed by the release key, so
// that nobody else's change to it gets signed. The feed is signed anew (when, until when) and,
// before the file is replaced (in one step, so a reader never sees half of it), read back with
// the client's own reader and checks: it must say exactly what was meant. Throws UpdateException.
AppcastChange writeAppcastItem(
    const QString &path, const FeedChannel &channel, const ReleaseItem &item, const FeedSigning &signing);

// Signs an unchanged feed again with a new validity, for a publisher's scheduled job. The feed
// must be signed by the release key already. Throws UpdateException.
AppcastChange refreshAppcast(const QString &path, const FeedSigning &signing);
