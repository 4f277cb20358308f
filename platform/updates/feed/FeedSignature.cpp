/*
 * Separates a feed's signed bytes from the signature lines after them, checks those signatures
 * against a public key, and judges whether the period a feed states covers the present.
 * Verification has to come before the freshness check, since the times checked are read from the
 * feed itself and prove nothing until its bytes are verified. Refusals are thrown, so a normal
 * return means acceptance. No state is kept here: the caller supplies the newest time accepted
 * before.
 */
#include "FeedSignature.h"

#include "FeedDate.h"
#include "SignatureCheck.h"
#include "UpdateException.h"

#include <QCoreApplication>
#include <QLocale>
#include <sodium.h>

namespace {

constexpr char kTrailerStart[] = "<!-- solvane-feed-signature ";
constexpr char kTrailerEnd[] = " -->";

} // namespace

// Always throws. verifiedFeedBytes depends on this, as it ends in a call to it with no return
// value after.
void refuseUnverifiedFeed(const QString &why)
{
    //: %1 says why, as a clause in lower case whose subject "it" is the feed
    throw UpdateException(
        QCoreApplication::translate("UpdateFeed", "The update feed could not be verified: %1").arg(why));
}

// Works backwards from the end. For a body followed by trailers A and B, the first pass takes B,
// the second A, and the third finds no trailer and stops, leaving the body and the list A, B.
SignedFeed splitSignedFeed(const QByteArray &document)
{
    // Trailers are peeled off the end, one line each; whatever comes before the first is signed.
    // Views, not copies: a feed may be megabytes.
    const QByteArrayView start(kTrailerStart);
    const QByteArrayView end(kTrailerEnd);
    QByteArrayView rest(document);
    QList<QByteArray> signatures;
    qsizetype signedLength = document.size();
    for (;;) {
        // Blanks are trimmed from the view only. signedLength does not move here, so a newline
        // between the body and its first trailer stays among the signed bytes.
        while (!rest.isEmpty()
            && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
            rest.chop(1);
        if (!rest.endsWith(end))
            break;
        const qsizetype at = rest.lastIndexOf(start);
        if (at < 0)
            break;
        // The start marker ends with the blank that the end marker begins with, so one blank could
        // serve both. "<!-- solvane-feed-signature -->" has 31 characters where the two need 32,
        // and the length below would come out as -1.
        if (rest.size() - at < start.size() + end.size())
            break;
        const QByteArrayView signature = rest.sliced(at + start.size(), rest.size() - at - start.size() - end.size());
        // The last start marker may belong to an earlier comment than the one that ends here. The
        // text between would then hold a "-->", and its hyphen stops the peeling; standard base64
        // has neither hyphens nor newlines.
        if (signature.contains('\n') || signature.contains('-'))
            break;
        // Prepended because the last trailer is met first; the list ends up in document order.
        signatures.prepend(signature.toByteArray());
        rest = rest.first(at);
        signedLength = at;
    }
    if (signatures.isEmpty())
        return { document, {} };
    return { document.first(signedLength), signatures };
}

QByteArray feedSignedMessage(const QByteArray &signedBytes)
{
    // The context goes in front of the feed, so a signature made over the bare bytes does not hold
    // here. Signing and checking must build this message identically, byte for byte.
    return QByteArray(kFeedSignatureContext, sizeof kFeedSignatureContext) + signedBytes;
}

QByteArray feedSignatureTrailer(const QByteArray &signatureBase64)
{
    // No newline goes in front: the trailer starts exactly where the signed bytes end, which is
    // where splitSignedFeed cuts.
    return kTrailerStart + signatureBase64 + kTrailerEnd + '\n';
}

// One signature that holds is enough, so a feed signed with both an old and a new key is accepted
// by builds holding either. What comes back is the signed part without its trailers, and callers
// should parse that rather than `document`.
QByteArray verifiedFeedBytes(const QByteArray &document, const QByteArray &publicKeyBase64)
{
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateFeed", "the signature library did not start"));
    const QByteArray publicKey = decodeBase64Exactly(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (publicKey.isEmpty())
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateFeed", "this build has no usable update key"));
    const SignedFeed feed = splitSignedFeed(document);
    if (feed.signaturesBase64.isEmpty())
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateFeed", "it carries no signature"));
    // Each signature costs a pass over the feed; no feed needs more than a few.
    if (feed.signaturesBase64.size() > kMostFeedSignatures)
        refuseUnverifiedFeed(
            QCoreApplication::translate("UpdateFeed", "it carries %1 signatures, more than the %2 a feed may have")
                .arg(feed.signaturesBase64.size())
                .arg(kMostFeedSignatures));
    const QByteArray message = feedSignedMessage(feed.signedBytes);
    bool anyWellFormed = false;
    for (const QByteArray &signatureBase64 : feed.signaturesBase64) {
        const QByteArray signature = decodeBase64Exactly(signatureBase64, crypto_sign_BYTES);
        // A malformed signature is passed over rather than refused, since another one may still
        // hold.
        if (signature.isEmpty())
            continue;
        anyWellFormed = true;
        if (ed25519SignatureHolds(reinterpret_cast<const unsigned char *>(signature.constData()),
                reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()),
                reinterpret_cast<const unsigned char *>(publicKey.constData()), Ed25519Check::Libsodium))
            return feed.signedBytes;
    }
    if (!anyWellFormed)
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateFeed", "its signature is malformed"));
    refuseUnverifiedFeed(QCoreApplication::translate(
        "UpdateFeed", "it is not signed by this application's publisher, or it was changed after signing"));
}

void checkSignedPeriod(const QDateTime &signedAt, const QDateTime &validUntil, qint64 longestSeconds,
    const QDateTime &now, const QDateTime &newestAccepted)
{
    // Must come first: secsTo gives 0 when either time is invalid, which would pass the length
    // test below.
    if (!signedAt.isValid() || !validUntil.isValid())
        refuseUnverifiedFeed(
            QCoreApplication::translate("UpdateFeed", "it does not say when it was signed and until when it is valid"));
    // Whole days, for the message only; the comparison is made in seconds.
    const int longestDays = int(longestSeconds / (24 * 3600));
    if (signedAt.secsTo(validUntil) > longestSeconds)
        refuseUnverifiedFeed(QCoreApplication::translate(
            "UpdateFeed", "it says it is valid until %1, more than %n day(s) after it was signed", nullptr, longestDays)
                                 .arg(feedTimeForPeople(validUntil)));
    // Both ends name the clock: a computer days ahead sees every feed expired, one days behind sees
    // every feed signed in its future, and either way it is the clock a person has to set right.
    if (signedAt > now.addSecs(kLargestClockSkewSeconds))
        throw UpdateException(
            QCoreApplication::translate("UpdateFeed",
                "The update feed is not valid at this computer's time: the system clock says %1; "
                "the update feed is valid from %2 to %3. If the clock is wrong, set it right and "
                "updates resume by themselves")
                .arg(feedTimeForPeople(now), feedTimeForPeople(signedAt), feedTimeForPeople(validUntil)));
    // Expiry gets no allowance for clock skew, unlike the signing time above. A feed is still
    // accepted at validUntil itself and refused once the clock is past it.
    if (now > validUntil)
        throw UpdateException(
            QCoreApplication::translate("UpdateFeed",
                "The update feed is not valid at this computer's time: the system clock says %1; "
                "the update feed is valid from %2 to %3. If the clock is wrong, set it right and "
                "updates resume by themselves; if it is right, the publisher has not renewed the feed, "
                "and updates are held back until it does")
                .arg(feedTimeForPeople(now), feedTimeForPeople(signedAt), feedTimeForPeople(validUntil)));
    // An equal time passes, so the same feed can be fetched again and again. Where no feed was
    // accepted before, newestAccepted is invalid and nothing is compared.
    if (newestAccepted.isValid() && signedAt < newestAccepted)
        refuseUnverifiedFeed(QCoreApplication::translate("UpdateFeed",
            "it was signed on %1, before the feed already seen here (signed on %2), so it may "
            "be an old feed served again to hold updates back")
                                 .arg(feedTimeForPeople(signedAt), feedTimeForPeople(newestAccepted)));
}

void checkFeedFreshness(const Appcast &appcast, const QDateTime &now, const QDateTime &newestAccepted)
{
    checkSignedPeriod(appcast.signedAt, appcast.validUntil, kLongestValiditySeconds, now, newestAccepted);
}
