#include "FeedSignature.h"

#include "SignatureCheck.h"
#include "UpdateError.h"

#include <QCoreApplication>
#include <QLocale>
#include <sodium.h>

namespace {

constexpr char kTrailerStart[] = "<!-- solvane-feed-signature ";
constexpr char kTrailerEnd[] = " -->";

[[noreturn]] void notVerified(const QString &why)
{
    //: %1 says why, as a clause in lower case whose subject "it" is the feed
    throw UpdateError(QCoreApplication::translate("UpdateFeed", "The update feed could not be verified: %1").arg(why));
}

QString day(const QDateTime &time)
{
    //: The day and time a feed was signed or expires, as QLocale::toString formats it.
    return QLocale().toString(time.toUTC(), QCoreApplication::translate("UpdateFeed", "d MMMM yyyy, HH:mm 'UTC'"));
}

} // namespace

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
        while (!rest.isEmpty()
            && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
            rest.chop(1);
        if (!rest.endsWith(end))
            break;
        const qsizetype at = rest.lastIndexOf(start);
        if (at < 0)
            break;
        if (rest.size() - at < start.size() + end.size())
            break;
        const QByteArrayView signature = rest.sliced(at + start.size(), rest.size() - at - start.size() - end.size());
        if (signature.contains('\n') || signature.contains('-'))
            break;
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
    return QByteArray(kFeedSignatureContext, sizeof kFeedSignatureContext) + signedBytes;
}

QByteArray feedSignatureTrailer(const QByteArray &signatureBase64)
{
    return kTrailerStart + signatureBase64 + kTrailerEnd + '\n';
}

QByteArray verifiedFeedBytes(const QByteArray &document, const QByteArray &publicKeyBase64)
{
    if (sodium_init() < 0)
        notVerified(QCoreApplication::translate("UpdateFeed", "the signature library did not start"));
    const QByteArray publicKey = decodeBase64Exactly(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (publicKey.isEmpty())
        notVerified(QCoreApplication::translate("UpdateFeed", "this build has no usable update key"));
    const SignedFeed feed = splitSignedFeed(document);
    if (feed.signaturesBase64.isEmpty())
        notVerified(QCoreApplication::translate("UpdateFeed", "it carries no signature"));
    // Each signature costs a pass over the feed; no feed needs more than a few.
    if (feed.signaturesBase64.size() > kMostFeedSignatures)
        notVerified(
            QCoreApplication::translate("UpdateFeed", "it carries %1 signatures, more than the %2 a feed may have")
                .arg(feed.signaturesBase64.size())
                .arg(kMostFeedSignatures));
    const QByteArray message = feedSignedMessage(feed.signedBytes);
    bool anyWellFormed = false;
    for (const QByteArray &signatureBase64 : feed.signaturesBase64) {
        const QByteArray signature = decodeBase64Exactly(signatureBase64, crypto_sign_BYTES);
        if (signature.isEmpty())
            continue;
        anyWellFormed = true;
        if (ed25519SignatureHolds(reinterpret_cast<const unsigned char *>(signature.constData()),
                reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()),
                reinterpret_cast<const unsigned char *>(publicKey.constData()), Ed25519Check::Libsodium))
            return feed.signedBytes;
    }
    if (!anyWellFormed)
        notVerified(QCoreApplication::translate("UpdateFeed", "its signature is malformed"));
    notVerified(QCoreApplication::translate(
        "UpdateFeed", "it is not signed by this application's publisher, or it was changed after signing"));
}

void checkFeedFreshness(const Appcast &appcast, const QDateTime &now, const QDateTime &newestAccepted)
{
    if (!appcast.signedAt.isValid() || !appcast.validUntil.isValid())
        notVerified(
            QCoreApplication::translate("UpdateFeed", "it does not say when it was signed and until when it is valid"));
    if (appcast.signedAt.secsTo(appcast.validUntil) > kLongestValiditySeconds)
        notVerified(QCoreApplication::translate(
            "UpdateFeed", "it says it is valid until %1, more than a year after it was signed")
                        .arg(day(appcast.validUntil)));
    if (appcast.signedAt > now.addSecs(kLargestClockSkewSeconds))
        notVerified(QCoreApplication::translate(
            "UpdateFeed", "it says it was signed on %1, which is still to come; check this computer's clock")
                        .arg(day(appcast.signedAt)));
    if (now > appcast.validUntil)
        throw UpdateError(QCoreApplication::translate(
            "UpdateFeed", "The feed expired on %1: updates may be held back; check this computer's clock")
                              .arg(day(appcast.validUntil)));
    if (newestAccepted.isValid() && appcast.signedAt < newestAccepted)
        notVerified(QCoreApplication::translate("UpdateFeed",
            "it was signed on %1, before the feed already seen here (signed on %2), so it may "
            "be an old feed served again to hold updates back")
                        .arg(day(appcast.signedAt), day(newestAccepted)));
}
