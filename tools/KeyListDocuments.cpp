/*
 * Turns key lists into JSON documents, reads and writes them as files, and counts their
 * signatures. A list is first reduced to the bytes that get signed; the document carries these in
 * base64 beside the signatures, so its own layout can change without touching what was signed.
 * signersAmong() works on the same bytes, through signerOf() and signatureHolds().
 */
#include "KeyListDocuments.h"

#include "FileReading.h"
#include "SignatureCheck.h"
#include "UpdateException.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sodium.h>

namespace {

QJsonObject roleObject(const RoleKeys &role)
{
    QJsonArray keys;
    for (const QByteArray &publicKey : role.publicKeys)
        keys.append(QString::fromLatin1(publicKey.toBase64()));
    return { { QStringLiteral("threshold"), qint64(role.threshold) }, { QStringLiteral("keys"), keys } };
}

} // namespace

KeyListDocument readKeyListFile(const QString &path)
{
    const QByteArray bytes = readFileAtMost(path, kLargestKeyListDocument, QStringLiteral("a key list"));
    try {
        return readKeyListDocument(bytes);
    } catch (const UpdateException &error) {
        // The document reader is given only the bytes, so the path is put before its reason here.
        throw UpdateException(QStringLiteral("%1: %2").arg(path, error.message()));
    }
}

QByteArray keyListSignedBytes(const KeyList &list)
{
    // QJsonObject keeps its keys sorted, so the bytes run expires, release, root, timestamp, type,
    // version, whatever order stands here. A change to a name, the date form or the compact layout
    // gives other bytes, which signatures already made do not cover.
    const QJsonObject object { { QStringLiteral("type"), QLatin1String(kKeyListType) },
        { QStringLiteral("version"), list.version },
        { QStringLiteral("expires"), list.expires.toUTC().toString(Qt::ISODate) },
        { QStringLiteral("root"), roleObject(list.root) }, { QStringLiteral("release"), roleObject(list.release) },
        { QStringLiteral("timestamp"), roleObject(list.timestamp) } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray composeKeyListDocument(const QByteArray &signedBytes, const QList<KeySignature> &signatures)
{
    QJsonArray entries;
    for (const KeySignature &entry : signatures)
        entries.append(QJsonObject { { QStringLiteral("key"), QString::fromLatin1(entry.publicKeyBase64) },
            { QStringLiteral("signature"), QString::fromLatin1(entry.signatureBase64) } });
    const QJsonObject object { { QStringLiteral("signed"), QString::fromLatin1(signedBytes.toBase64()) },
        { QStringLiteral("signatures"), entries } };
    const QByteArray document = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // The result is dropped: the call is made for its exception, which keeps a document the reader
    // refuses from being returned.
    readKeyListDocument(document);
    return document;
}

void writeKeyListFile(const QString &path, const QByteArray &document, FileReplacement::Existing existing)
{
    FileReplacement file(path, 0644, existing);
    file.write(document);
    file.commit();
}

QByteArray signerOf(const KeySignature &entry)
{
    return decodeBase64Exactly(entry.publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
}

bool signatureHolds(const QByteArray &message, const KeySignature &entry)
{
    return messageSignatureHolds(entry.signatureBase64, message, signerOf(entry));
}

qsizetype signersAmong(const RoleKeys &role, const QByteArray &message, const QList<KeySignature> &signatures)
{
    qsizetype signers = 0;
    for (const QByteArray &publicKey : role.publicKeys) {
        for (const KeySignature &entry : signatures) {
            // The break counts a key once: for role keys A and B, entries A, A, B give 2. An entry
            // for A that does not hold is passed over, so a later good one still counts.
            if (signerOf(entry) == publicKey && signatureHolds(message, entry)) {
                ++signers;
                break;
            }
        }
    }
    return signers;
}
