/*
 * Renews a feed's timestamp in one pass: read, strip the old timestamp, check the release
 * signatures, sign a new timestamp, verify the result, replace the file. The bytes without the old
 * timestamp serve both as what is checked and as the start of the new document, so what was
 * counted as release signed is what gets published. Refusals are thrown as UpdateException before
 * the feed is replaced.
 */
#include "FeedTimestamping.h"

#include "FeedFile.h"
#include "FeedSignature.h"
#include "ReleaseKeys.h"
#include "RoleSignedFeed.h"
#include "Sha256.h"
#include "UpdateException.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

FeedTimestamp timestampFeed(const QString &path, const RoleKeyList &keyList, const FeedTimestamping &timestamping)
{
    const KeyList &list = keyList.list;
    const QString where = QStringLiteral("%1 (version %2)").arg(keyList.path).arg(list.version);
    // One location serves both the read here and the replacement at the end, which keeps them in
    // the same folder.
    const FeedLocation feed(path);
    const std::optional<QByteArray> text = readFeed(feed);
    if (!text)
        throw UpdateException(
            QStringLiteral("%1 does not exist; the release keys publish it first (solvane-release appcast)").arg(path));

    // An old timestamp, readable or not, is replaced: it is neither signed nor counted as the
    // release signatures are.
    const QByteArray releaseSigned = withoutTimestamp(*text);
    const SignedFeed split = splitSignedFeed(releaseSigned);
    const TimestampedFeed released { split.signedBytes, split.signaturesBase64, std::nullopt };
    // Told apart from too few signers below only to give a clearer message.
    if (released.releaseSignaturesBase64.isEmpty())
        throw UpdateException(QStringLiteral("%1 is not signed; a timestamp vouches only for a feed the release keys "
                                             "signed (solvane-release appcast or refresh with --key-list %2); nothing "
                                             "was written")
                                  .arg(path, keyList.path));
    // With a threshold of 2, one release signer is refused and two pass.
    const qsizetype releaseSigners = releaseSignersOf(released, list);
    if (releaseSigners < list.release.threshold)
        throw UpdateException(QStringLiteral("%1 is signed by %2 of the release keys of %3, and %4 must sign it: a "
                                             "timestamp vouches only for a feed the release keys signed, so sign it "
                                             "first with solvane-release appcast or refresh --key-list %5; nothing was "
                                             "written")
                                  .arg(path)
                                  .arg(releaseSigners)
                                  .arg(where)
                                  .arg(list.release.threshold)
                                  .arg(keyList.path));
    // The one added is the timestamp's own trailer. Were the limit 8, a feed with 7 release
    // signatures would pass and one with 8 would be refused.
    if (released.releaseSignaturesBase64.size() + 1 > kMostFeedSignatures)
        throw UpdateException(
            QStringLiteral("%1 carries %2 signatures, and a feed may carry %3 with its timestamp; sign "
                           "it again with fewer keys (refresh); nothing was written")
                .arg(path)
                .arg(released.releaseSignaturesBase64.size())
                .arg(kMostFeedSignatures));

    // Whole seconds, as the timestamp says them.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
    // The hash covers the signed bytes alone, not the trailers. With the default of 604800
    // seconds, a timestamp made on 1 March at 12:00:00 UTC holds until 8 March at 12:00:00 UTC.
    const FeedTimestamp timestamp { Sha256::hashHex(released.signedBytes), list.version, now,
        now.addSecs(timestamping.validForSeconds) };
    SignedEnvelope envelope { feedTimestampBytes(timestamp), {} };
    // The keys sign this message, built from the envelope's bytes, rather than those bytes
    // themselves.
    const QByteArray message = feedTimestampSignedMessage(envelope.signedBytes);
    QSet<QByteArray> signers;
    for (const QString &key : timestamping.privateKeyPaths) {
        const QByteArray publicKey = ReleaseKeys::publicKeyOf(key);
        // Keys are compared by public key, not by path: paths to A, B and a copy of A give two
        // signatures.
        if (!signers.contains(publicKey)) {
            signers.insert(publicKey);
            envelope.signatures.append({ publicKey, ReleaseKeys::signBytes(key, message) });
        }
    }
    const QByteArray document = releaseSigned + feedTimestampTrailer(envelope);

    // As installations that check by the key list read it, and fresh at this moment.
    try {
        const RoleSignedFeed read = verifiedFeedByRoles(document, list);
        // Uses the moment taken above instead of reading the clock again, so time spent signing
        // does not affect the outcome.
        checkTimestampFreshness(read.timestamp, list, now, now);
        // Passing verification is not enough: each field must also come back equal to what was
        // meant. The signedAt comparison relies on the whole seconds chosen above. This throw is
        // caught just below and becomes the reason in the message.
        if (read.signedBytes != released.signedBytes || read.timestamp.feedSha256 != timestamp.feedSha256
            || read.timestamp.keyListVersion != list.version || read.timestamp.signedAt != timestamp.signedAt
            || read.timestamp.validUntil != timestamp.validUntil)
            throw UpdateException(QStringLiteral("it would not read back as the timestamp meant"));
    } catch (const UpdateException &error) {
        throw UpdateException(
            QStringLiteral("%1 as timestamped would be refused by installations that check by %2 (%3); "
                           "nothing was written")
                .arg(path, where, error.message()));
    }
    // Must stay after the read-back, since this is the step that puts the new document in place of
    // the old.
    replaceFeed(feed, document);
    return timestamp;
}
