#pragma once

#include "FeedTimestamp.h"
#include "KeyList.h"

// A feed checked against the publisher's key list: a threshold of the release keys signed its
// bytes (the signature trailers, as builds that pin a single key read them), and a threshold of the
// timestamp keys vouched for those very bytes, under a key list this installation has reached.
struct RoleSignedFeed
{
    QByteArray signedBytes;
    FeedTimestamp timestamp;
};

// How many of the release keys signed the feed's bytes, each counted once. The trailers name no
// key, so each key is tried against each: at most kMostKeysPerRole × kMostFeedSignatures passes.
qsizetype releaseSignersOf(const TimestampedFeed &feed, const KeyList &trusted);

// Throws UpdateException ("The update feed could not be verified: ...") unless the release role and the
// timestamp role signed the feed as above, and the timestamp names a key list no newer than
// `trusted` (a newer one that could not be fetched may have revoked the keys that signed the feed).
RoleSignedFeed verifiedFeedByRoles(const QByteArray &document, const KeyList &trusted);

// Refuses a timestamp that is not valid at `now` (the message names the clock), one valid for
// longer than kLongestTimestampValiditySeconds, one signed before `newestAccepted`, and a key list
// that has expired at `now`. Throws UpdateException.
void checkTimestampFreshness(
    const FeedTimestamp &timestamp, const KeyList &trusted, const QDateTime &now, const QDateTime &newestAccepted);

// Whether `bytes` begin as the message of a feed's, a key list's or a timestamp's signature (its
// context and a zero byte). A file's signature signs the file's bytes as they are, so a file that
// begins so would, signed, be such a document signed: the publisher's tool signs no such file.
bool beginsAsASignedDocument(QByteArrayView bytes);
