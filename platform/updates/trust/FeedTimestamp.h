#pragma once

#include "SignedEnvelope.h"

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QList>

// The feed's freshness, vouched for by the timestamp role alone, so that the one key an online job
// holds keeps a feed fresh and can do nothing else: it names the feed (the SHA-256 of the bytes the
// release role signed), the key list it was made under, and its own period. It travels as the
// feed's last trailer, in the form of a signature trailer, so that builds which pin a single key
// pass over it as a signature they cannot read:
//   <!-- solvane-feed-signature timestamp:BASE64 -->
// BASE64 is a signed envelope (SignedEnvelope.h) of
//   {"type": "solvane-feed-timestamp", "feedSha256": "<hex>", "keyListVersion": N,
//    "signedAt": "2026-12-16T00:00:00Z", "validUntil": "2026-12-23T00:00:00Z"}
// Members this version does not know are refused, as in key lists.
struct FeedTimestamp
{
    QByteArray feedSha256; // lower-case hex
    qint64 keyListVersion = 0;
    QDateTime signedAt; // UTC
    QDateTime validUntil; // UTC
};

constexpr char kFeedTimestampType[] = "solvane-feed-timestamp";
// Distinct from the feed's and the key list's contexts: no other signature passes for a timestamp's.
constexpr char kFeedTimestampContext[] = "solvane-feed-timestamp-v1";
constexpr char kFeedTimestampMark[] = "timestamp:";
constexpr qsizetype kLargestFeedTimestamp = 8 * 1024;
constexpr qsizetype kMostFeedTimestampSignatures = 16;
// A scheduled job renews the timestamp, so it need not last: the shorter it is, the sooner an
// installation that someone holds on an old timestamp (not a new one: that needs the timestamp key)
// refuses it. Someone who took the timestamp key signs fresh ones: what bounds their hold is the
// release-signed feed's own validity, and the next key list, which installations ask for at every
// check, revoking the key.
constexpr qint64 kLongestTimestampValiditySeconds = 31 * 24 * 3600;

// A feed split into the bytes the release role signed, the release signatures, and the timestamp.
struct TimestampedFeed
{
    QByteArray signedBytes;
    QList<QByteArray> releaseSignaturesBase64;
    std::optional<SignedEnvelope> timestamp;
};

// Throws UpdateException ("The update feed could not be verified: ...") when the feed carries more
// than one timestamp, or one that cannot be read.
TimestampedFeed splitTimestampedFeed(const QByteArray &document);

// Reads a timestamp's signed bytes strictly. Throws UpdateException.
FeedTimestamp readFeedTimestamp(const QByteArray &signedBytes);

// What a timestamp's signatures sign: the context, a zero byte, and its signed bytes.
QByteArray feedTimestampSignedMessage(const QByteArray &signedBytes);

// The timestamp's JSON in one compact form, for signing.
QByteArray feedTimestampBytes(const FeedTimestamp &timestamp);

// The trailer carrying `envelope`, a line of its own.
QByteArray feedTimestampTrailer(const SignedEnvelope &envelope);
