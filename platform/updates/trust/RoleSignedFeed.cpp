/*
 * Decides whether an update feed may be used, given a key list the installation trusts.
 * verifiedFeedByRoles splits the document, counts release signatures over the feed's bytes, checks
 * the timestamp's signatures, and then ties the timestamp to those bytes and to the key list. It
 * does not look at the clock: checkTimestampFreshness does that with the timestamp it returns, so
 * a caller needs both. beginsAsASignedDocument stands apart and recognises bytes that start like
 * one of the signed messages.
 */
#include "RoleSignedFeed.h"

#include "FeedSignature.h"
#include "KeyListRotation.h"
#include "Sha256.h"
#include "SignatureCheck.h"
#include "UpdateException.h"

#include <QCoreApplication>
#include <sodium.h>

// Returns a count, which the caller compares with the threshold. The inner loop stops at a key's
// first good signature, so the same signature repeated in several trailers still adds one.
qsizetype releaseSignersOf(const TimestampedFeed &feed, const KeyList &trusted)
{
    const QByteArray message = feedSignedMessage(feed.signedBytes);
    qsizetype signers = 0;
    for (const QByteArray &publicKey : trusted.release.publicKeys) {
        for (const QByteArray &signatureBase64 : feed.releaseSignaturesBase64) {
            if (messageSignatureHolds(signatureBase64, message, publicKey)) {
                ++signers;
                break;
            }
        }
    }
    return signers;
}

RoleSignedFeed verifiedFeedByRoles(const QByteArray &document, const KeyList &trusted)
{
    // sodium_init may be called repeatedly: it returns 1 when the library is already running, and
    // only a negative result is a failure.
    if (sodium_init() < 0)
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateFeed", "the signature library did not start"));
    const TimestampedFeed feed = splitTimestampedFeed(document);
    if (feed.releaseSignaturesBase64.isEmpty())
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateFeed", "it carries no signature"));
    // Comes before releaseSignersOf, whose work is keys times signatures. The timestamp counts as
    // one more, so a feed with exactly kMostFeedSignatures release signatures and a timestamp is
    // refused.
    if (feed.releaseSignaturesBase64.size() + (feed.timestamp ? 1 : 0) > kMostFeedSignatures)
        refuseUnverifiedFeed(
            QCoreApplication::translate("UpdateFeed", "it carries %1 signatures, more than the %2 a feed may have")
                .arg(feed.releaseSignaturesBase64.size() + (feed.timestamp ? 1 : 0))
                .arg(kMostFeedSignatures));
    if (releaseSignersOf(feed, trusted) < trusted.release.threshold)
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateVerification",
            "it is not signed by %1 of the release keys in the publisher's key list (version %2), or it was "
            "changed after signing")
                                 .arg(trusted.release.threshold)
                                 .arg(trusted.version));

    if (!feed.timestamp)
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateVerification",
            "it carries no timestamp; the publisher's scheduled job has to sign it with the timestamp key"));
    // The signatures are checked over the raw bytes before readFeedTimestamp parses them, so the
    // timestamp's JSON is interpreted only once its signers are established.
    if (!trusted.timestampSigned(feedTimestampSignedMessage(feed.timestamp->signedBytes), feed.timestamp->signatures))
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateVerification",
            "its timestamp is not signed by %1 of the timestamp keys in the publisher's key list (version %2)")
                                 .arg(trusted.timestamp.threshold)
                                 .arg(trusted.version));
    const FeedTimestamp timestamp = readFeedTimestamp(feed.timestamp->signedBytes);
    // The timestamp vouches for these bytes and no others: an older feed under a fresh timestamp
    // would hold back what the release role published since.
    if (timestamp.feedSha256 != Sha256::hashHex(feed.signedBytes))
        refuseUnverifiedFeed(QCoreApplication::translate(
            "UpdateVerification", "its timestamp was made for another version of the feed"));
    // An older or equal number is accepted: under key list 5, a timestamp naming 4 passes and one
    // naming 6 is refused. Its signatures were still checked with the keys of list 5.
    if (timestamp.keyListVersion > trusted.version)
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateVerification",
            "its timestamp names the publisher's key list version %1, but this installation could follow "
            "the key lists only to version %2")
                                 .arg(timestamp.keyListVersion)
                                 .arg(trusted.version));
    // Hands back only the bytes the release signatures cover, without the trailers, so that what
    // is read next is what was verified.
    return { feed.signedBytes, timestamp };
}

// The timestamp's period is tested first, so its refusal is the one reported when the key list has
// expired too. The list is still valid at the very second it expires.
void checkTimestampFreshness(
    const FeedTimestamp &timestamp, const KeyList &trusted, const QDateTime &now, const QDateTime &newestAccepted)
{
    checkSignedPeriod(timestamp.signedAt, timestamp.validUntil, kLongestTimestampValiditySeconds, now, newestAccepted);
    if (now > trusted.expires)
        throw UpdateException(keyListExpiredMessage(trusted, now));
}

// The explicit lengths keep each context's closing zero in the comparison. Bytes that spell a
// context but continue with a space instead of the zero do not match, nor does anything shorter
// than the prefix.
bool beginsAsASignedDocument(QByteArrayView bytes)
{
    for (const QByteArrayView context : { QByteArrayView(kFeedSignatureContext, sizeof kFeedSignatureContext),
             QByteArrayView(kKeyListSignatureContext, sizeof kKeyListSignatureContext),
             QByteArrayView(kFeedTimestampContext, sizeof kFeedTimestampContext) }) {
        if (bytes.startsWith(context))
            return true;
    }
    return false;
}
