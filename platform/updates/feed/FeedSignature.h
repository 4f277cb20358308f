#pragma once

#include "Appcast.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

// A signed feed is the feed's exact bytes followed by one or more trailers (at most
// kMostFeedSignatures), each an XML comment holding a base64 Ed25519 signature of those bytes
// behind kFeedSignatureContext (so no signature the same key makes over a file, such as an
// archive's, can pass for a feed's):
//   <!-- solvane-feed-signature BASE64 -->
// So the signature travels with the document (one request; a static server serves it as is),
// and readers that know nothing of it take the trailers for comments after the document. More
// than one trailer lets one feed be read by installations of two keys while a key is rotated.
// The signed feed's channel says when it was signed and until when it is valid (signedAt,
// validUntil: ISO 8601 in UTC, by local name in any namespace).
struct SignedFeed
{
    QByteArray signedBytes;
    QList<QByteArray> signaturesBase64; // empty when the document carries none
};

SignedFeed splitSignedFeed(const QByteArray &document);
QByteArray feedSignatureTrailer(const QByteArray &signatureBase64);

constexpr char kFeedSignatureContext[] = "solvane-feed-signature-v1";
constexpr int kMostFeedSignatures = 4;
// What a feed's signature signs: the context, a zero byte, and the feed's bytes.
QByteArray feedSignedMessage(const QByteArray &signedBytes);

// Throws UpdateException("The update feed could not be verified: `why`"), `why` a clause whose subject
// "it" is the feed.
[[noreturn]] void refuseUnverifiedFeed(const QString &why);

// The bytes a signature by `publicKeyBase64` covers, and only those. Throws UpdateException ("The
// update feed could not be verified: ...") when there is no signature, a malformed one, or none
// by this key over these bytes.
QByteArray verifiedFeedBytes(const QByteArray &document, const QByteArray &publicKeyBase64);

// How far ahead of this computer's clock a feed's signing time may be before it is refused: a
// feed dated far ahead would, once accepted, make every real feed after it look like a replay.
constexpr qint64 kLargestClockSkewSeconds = 24 * 3600;

// The longest a signed feed may say it is valid: a feed valid for ever could be served for ever.
constexpr qint64 kLongestValiditySeconds = 366 * 24 * 3600;

// Refuses a signed period (a feed's, or its timestamp's) that does not say when it was signed and
// until when it is valid, one valid for longer than `longestSeconds`, one that is not valid at `now`
// (signed ahead of it by more than the clock skew allowed, or expired: the message names the system
// clock, so that a wrong clock is recognisable and is all a person has to mend), and one signed
// before `newestAccepted` (a replay of an older feed). Throws UpdateException.
void checkSignedPeriod(const QDateTime &signedAt, const QDateTime &validUntil, qint64 longestSeconds,
    const QDateTime &now, const QDateTime &newestAccepted);

// The feed's own period, as its channel says, valid for at most kLongestValiditySeconds.
void checkFeedFreshness(const Appcast &appcast, const QDateTime &now, const QDateTime &newestAccepted);
