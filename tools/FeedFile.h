#pragma once

#include "PathWalk.h"

#include <optional>
#include <QByteArray>
#include <QString>

// The feed file the tool reads and replaces: appcast, announce and refresh, which sign it with
// release keys, and timestamp, which renews its timestamp alone.

// Where the feed is: its folder, reached once (PathWalk.h) and held from reading the feed to
// replacing it, so that the file read, checked, signed and replaced is in one folder, whatever is
// done to the path meanwhile.
struct FeedLocation
{
    explicit FeedLocation(const QString &feed);

    // The feed with every link on the way resolved, as the folder held is: one feed has one
    // entry in the record however its path is spelled (the file itself is never a link; it is
    // refused).
    QString resolvedPath() const;

    QString path;
    QByteArray name; // the feed's name in its folder
    WalkedPath folder;
};

// What the feed holds, after checking that it is this user's own file (not a link) in the folder
// held; none where there is no feed. Throws UpdateException naming the feed.
std::optional<QByteArray> readFeed(const FeedLocation &feed);

// Replaces the feed with `document` in one step, in the folder held. Throws UpdateException.
void replaceFeed(const FeedLocation &feed, const QByteArray &document);

// Whether the feed carries a timestamp trailer, readable or not.
bool carriesTimestamp(const QByteArray &document);

// The feed as the release keys left it: its signed bytes and release signature trailers, without
// the timestamp trailer, which the timestamp job renews without them. The same bytes as `document`
// where it carries no timestamp.
QByteArray withoutTimestamp(const QByteArray &document);
