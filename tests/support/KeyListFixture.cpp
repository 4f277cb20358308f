/*
 * Builds signed key lists and timestamped feeds: the body is serialised first, a message derived
 * from it is signed, and both are packed for output. Signers are not compared with the roles or
 * thresholds in the list, so a test can also produce documents with too few signatures or with
 * keys from outside.
 */
#include "KeyListFixture.h"

#include "FeedSignature.h"
#include "FeedTimestamp.h"
#include "KeyList.h"
#include "Sha256.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject role(const QList<SigningKey> &keys, qsizetype threshold)
{
    QJsonArray publicKeys;
    for (const SigningKey &key : keys)
        publicKeys.append(QString::fromLatin1(key.publicKeyBase64));
    return { { QStringLiteral("threshold"), qint64(threshold) }, { QStringLiteral("keys"), publicKeys } };
}

// The signatures cover `message`, while the envelope carries `signedBytes`, from which callers
// derive that message. A signer given twice is entered twice.
SignedEnvelope signedBy(const QByteArray &signedBytes, const QByteArray &message, const QList<SigningKey> &signers)
{
    SignedEnvelope envelope { signedBytes, {} };
    for (const SigningKey &key : signers)
        envelope.signatures.append({ key.publicKeyBase64, key.signBase64(message) });
    return envelope;
}

} // namespace

QByteArray keyListDocument(const KeyListContent &list, const QList<SigningKey> &signers)
{
    // Serialised once, so the signatures and the envelope rest on identical bytes. The release
    // threshold is fixed at 1 because KeyListContent has no field for it.
    const QByteArray signedBytes
        = QJsonDocument(QJsonObject {
                            { QStringLiteral("type"), QLatin1String(kKeyListType) },
                            { QStringLiteral("version"), list.version },
                            { QStringLiteral("expires"), writeUtcSecond(list.expires) },
                            { QStringLiteral("root"), role(list.root, list.rootThreshold) },
                            { QStringLiteral("release"), role(list.release, 1) },
                            { QStringLiteral("timestamp"), role(list.timestamp, list.timestampThreshold) },
                        })
              .toJson(QJsonDocument::Compact);
    return writeSignedEnvelope(signedBy(signedBytes, keyListSignedMessage(signedBytes), signers));
}

QByteArray timestampFeed(const QByteArray &signedFeed, const QList<SigningKey> &signers, qint64 keyListVersion,
    const QDateTime &signedAt, const QDateTime &validUntil, const QByteArray &namedFeed)
{
    const SignedFeed feed = splitSignedFeed(signedFeed);
    // Passing another feed's bytes as `namedFeed` gives a validly signed timestamp whose digest
    // does not match the feed it follows.
    const FeedTimestamp timestamp { Sha256::hashHex(namedFeed.isEmpty() ? feed.signedBytes : namedFeed), keyListVersion,
        signedAt, validUntil };
    const QByteArray bytes = feedTimestampBytes(timestamp);
    return signedFeed + feedTimestampTrailer(signedBy(bytes, feedTimestampSignedMessage(bytes), signers));
}
