/*
 * Separates a feed's timestamp from its release signatures, reads what the timestamp signs, and
 * builds the same pieces in the other direction for signing. Splitting only parses the envelope:
 * no signature is checked here, so a caller has to check the envelope's signatures over
 * feedTimestampSignedMessage before relying on what readFeedTimestamp returns. Unreadable input
 * ends in a function that does not return, so the code after a check can take it as passed.
 */
#include "FeedTimestamp.h"

#include "FeedSignature.h"
#include "KeyList.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

[[noreturn]] void notReadable(const QString &why)
{
    refuseUnverifiedFeed(
        QCoreApplication::translate("UpdateVerification", "its timestamp cannot be read: %1").arg(why));
}

} // namespace

TimestampedFeed splitTimestampedFeed(const QByteArray &document)
{
    const SignedFeed feed = splitSignedFeed(document);
    TimestampedFeed split { feed.signedBytes, {}, {} };
    const QByteArray mark(kFeedTimestampMark);
    for (const QByteArray &trailer : feed.signaturesBase64) {
        // The mark ends in a colon, which is outside the base64 alphabet, so a plain base64
        // signature cannot be taken for a timestamp.
        if (!trailer.startsWith(mark)) {
            split.releaseSignaturesBase64.append(trailer);
            continue;
        }
        // Two would leave open which one vouches for the feed.
        if (split.timestamp)
            refuseUnverifiedFeed(QCoreApplication::translate("UpdateVerification", "it carries two timestamps"));
        // Drops the 10 characters of the mark and decodes strictly; without the abort option Qt
        // would skip characters that are not base64 and decode the rest.
        const auto decoded
            = QByteArray::fromBase64Encoding(trailer.sliced(mark.size()), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            notReadable(QCoreApplication::translate("UpdateVerification", "it is not base64"));
        split.timestamp
            = readSignedEnvelope(decoded.decoded, kLargestFeedTimestamp, kMostFeedTimestampSignatures, notReadable);
    }
    return split;
}

FeedTimestamp readFeedTimestamp(const QByteArray &signedBytes)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(signedBytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        notReadable(QCoreApplication::translate("UpdateVerification", "what it signs is not a JSON object"));
    const QJsonObject object = json.object();
    refuseUnknownMembers(object,
        { QStringLiteral("type"), QStringLiteral("feedSha256"), QStringLiteral("keyListVersion"),
            QStringLiteral("signedAt"), QStringLiteral("validUntil") },
        QCoreApplication::translate("UpdateVerification", "it", "the feed's timestamp"), notReadable);
    if (object.value(QLatin1String("type")).toString() != QLatin1String(kFeedTimestampType))
        notReadable(
            QCoreApplication::translate("UpdateVerification", "it is not of the type %1", "the feed's timestamp")
                .arg(QLatin1String(kFeedTimestampType)));

    FeedTimestamp timestamp;
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
    const QString digest = object.value(QLatin1String("feedSha256")).toString();
    if (!sha256.match(digest).hasMatch())
        notReadable(QCoreApplication::translate("UpdateVerification", "it names no feed by its SHA-256"));
    timestamp.feedSha256 = digest.toLatin1();
    const QJsonValue version = object.value(QLatin1String("keyListVersion"));
    // toInteger falls back to 0 for a fraction, so 2.5, the string "3" and a missing member all
    // become 0 and fail the range check below.
    timestamp.keyListVersion = version.isDouble() ? version.toInteger(0) : 0;
    if (timestamp.keyListVersion < 1 || timestamp.keyListVersion > kLargestKeyListVersion)
        notReadable(QCoreApplication::translate(
            "UpdateVerification", "the key list version it names is not a whole number from 1 up"));
    // Only the form of the two times is checked here; the period they span is judged in
    // checkTimestampFreshness.
    timestamp.signedAt = readUtcSecond(object.value(QLatin1String("signedAt")));
    timestamp.validUntil = readUtcSecond(object.value(QLatin1String("validUntil")));
    if (!timestamp.signedAt.isValid() || !timestamp.validUntil.isValid())
        notReadable(QCoreApplication::translate(
            "UpdateVerification", "its times are not dates and times in UTC written as 2027-12-16T00:00:00Z"));
    return timestamp;
}

QByteArray feedTimestampSignedMessage(const QByteArray &signedBytes)
{
    // sizeof counts the literal's terminating zero, so the prefix is 25 characters and one zero
    // byte, 26 in all. Signer and checker both depend on that byte.
    return QByteArray(kFeedTimestampContext, sizeof kFeedTimestampContext) + signedBytes;
}

QByteArray feedTimestampBytes(const FeedTimestamp &timestamp)
{
    // QJsonObject keeps its members sorted by name, so their order here does not show in the
    // output. Sign and carry the bytes returned: signatures are checked over the carried bytes,
    // not over JSON written again.
    const QJsonObject object { { QStringLiteral("type"), QLatin1String(kFeedTimestampType) },
        { QStringLiteral("feedSha256"), QString::fromLatin1(timestamp.feedSha256) },
        { QStringLiteral("keyListVersion"), timestamp.keyListVersion },
        { QStringLiteral("signedAt"), writeUtcSecond(timestamp.signedAt) },
        { QStringLiteral("validUntil"), writeUtcSecond(timestamp.validUntil) } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray feedTimestampTrailer(const SignedEnvelope &envelope)
{
    // The mark stays outside the base64, so splitTimestampedFeed can recognise the trailer before
    // decoding it.
    return feedSignatureTrailer(kFeedTimestampMark + writeSignedEnvelope(envelope).toBase64());
}
