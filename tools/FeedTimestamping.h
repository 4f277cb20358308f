#pragma once

#include "FeedTimestamp.h"
#include "SigningRoles.h"

#include <QString>
#include <QStringList>

// How the feed's timestamp is renewed: with the timestamp keys given (checked as such by the
// caller), valid from now for `validForSeconds`.
struct FeedTimestamping
{
    QStringList privateKeyPaths;
    qint64 validForSeconds = 7 * 24 * 3600;
};

// Renews the timestamp of the feed at `path` under `keyList`, the one thing the scheduled job on
// the always-on host does: the feed's bytes and release signatures stay exactly as they are, and
// its timestamp (any old one replaced) vouches for those bytes from now. Refuses a feed the
// release keys of the list have not signed (a threshold of them), so the job never vouches for
// what the releases did not sign. Reads the result back as installations that check by the key
// list do, then replaces the file in one step. Returns the timestamp written. Throws UpdateException.
FeedTimestamp timestampFeed(const QString &path, const RoleKeyList &keyList, const FeedTimestamping &timestamping);
