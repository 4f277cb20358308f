/*
 * Checks Ed25519 signatures over files and short messages, and decodes the base64 that keys and
 * signatures arrive in. Text is first decoded to exact lengths, because the checks take bare
 * pointers and read 64 and 32 bytes from them. ed25519SignatureHolds() then applies the shared
 * refusals before either library's equation. The file check tries the keys in turn and throws when
 * none matches; the message check answers with a plain false.
 */
#include "SignatureCheck.h"

#include "SystemEd25519.h"
#include "UpdateException.h"

#include <algorithm>
#include <QCoreApplication>
#include <QFile>
#include <sodium.h>

// The refusals both checks make before their equation: S reduced below the group's order, R and
// the key canonical encodings of points in the prime-order group (not of small order, and without
// a part of small order). libsodium alone refuses only small orders and takes a key of mixed order;
// OpenSSL's equation then differs from libsodium's for some signatures. Every key made as Ed25519
// keys are made lies in the prime-order group, and so does the R of any signature that holds for
// it: nothing an honest publisher signs is refused.
bool passesEd25519Refusals(const unsigned char *signature, const unsigned char *publicKey)
{
    // The reduction takes 64 little-endian bytes; S fills the low 32, and the zeros above leave
    // its value unchanged.
    unsigned char wide[crypto_core_ed25519_NONREDUCEDSCALARBYTES] = {};
    std::copy(signature + 32, signature + 64, wide);
    unsigned char reduced[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_reduce(reduced, wide);
    // S passes only if reducing it changed nothing: the order plus 5 would reduce to 5 and be
    // refused. R is the signature's first 32 bytes, so the signature pointer itself serves as the
    // point.
    return sodium_memcmp(reduced, signature + 32, sizeof reduced) == 0 && crypto_core_ed25519_is_valid_point(signature)
        && crypto_core_ed25519_is_valid_point(publicKey);
}

bool ed25519SignatureHolds(const unsigned char *signature, const unsigned char *message, size_t length,
    const unsigned char *publicKey, Ed25519Check check)
{
    // sodium_init() may be called again: it returns 1 when already done and is negative only on
    // failure.
    if (sodium_init() < 0 || !passesEd25519Refusals(signature, publicKey))
        return false;
    if (check == Ed25519Check::Fastest) {
        // An empty optional means no verdict, and libsodium decides below. A verdict of false is
        // final.
        if (const std::optional<bool> holds = systemEd25519SignatureHolds(signature, message, length, publicKey))
            return *holds;
    }
    return crypto_sign_verify_detached(signature, message, length, publicKey) == 0;
}

bool messageSignatureHolds(const QByteArray &signatureBase64, const QByteArray &message, const QByteArray &publicKey)
{
    const QByteArray signature = decodeBase64Exactly(signatureBase64, crypto_sign_BYTES);
    // Both lengths are settled before the pointers are passed on; && keeps a short key from being
    // read past its end.
    return !signature.isEmpty() && publicKey.size() == crypto_sign_PUBLICKEYBYTES
        && ed25519SignatureHolds(reinterpret_cast<const unsigned char *>(signature.constData()),
            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()),
            reinterpret_cast<const unsigned char *>(publicKey.constData()), Ed25519Check::Libsodium);
}

QString whyPublicKeyIsUnusable(const QByteArray &publicKeyBase64)
{
    const QByteArray key = decodeBase64Exactly(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (key.isEmpty())
        return QCoreApplication::translate(
            "UpdateVerification", "it is not the base64 of a 32-byte Ed25519 public key");
    if (sodium_init() < 0)
        return QCoreApplication::translate("UpdateVerification", "the signature library did not start");
    // The same point test that passesEd25519Refusals() makes, so a key that passes here is not
    // refused there on its own account.
    if (!crypto_core_ed25519_is_valid_point(reinterpret_cast<const unsigned char *>(key.constData())))
        return QCoreApplication::translate("UpdateVerification",
            "it is not a point of the Ed25519 group that keys are made in (solvane-release keygen "
            "makes a usable one)");
    return {};
}

QByteArray decodeBase64Exactly(const QByteArray &text, qsizetype size)
{
    // Whitespace around the text, such as a trailing newline, is tolerated; without the abort
    // option Qt would skip invalid characters inside it.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

ReleaseSignature decodeReleaseSignature(const QList<QByteArray> &publicKeysBase64, const QByteArray &signatureBase64)
{
    if (sodium_init() < 0)
        throw UpdateException(QCoreApplication::translate(
            "UpdateVerification", "The update could not be verified: the signature library did not start"));
    ReleaseSignature decoded;
    // Keys that do not decode are skipped, so one bad entry does not disable the others. Only
    // encoding and length are tested here; whether a key is a usable point is left to the check.
    for (const QByteArray &keyBase64 : publicKeysBase64) {
        if (const QByteArray key = decodeBase64Exactly(keyBase64, crypto_sign_PUBLICKEYBYTES); !key.isEmpty())
            decoded.publicKeys.append(key);
    }
    if (decoded.publicKeys.isEmpty())
        throw UpdateException(QCoreApplication::translate(
            "UpdateVerification", "The update could not be verified: this build has no usable update key"));
    if (signatureBase64.trimmed().isEmpty())
        throw UpdateException(QCoreApplication::translate(
            "UpdateVerification", "The update could not be verified: the feed gives it no signature"));
    decoded.signature = decodeBase64Exactly(signatureBase64, crypto_sign_BYTES);
    if (decoded.signature.isEmpty())
        throw UpdateException(QCoreApplication::translate(
            "UpdateVerification", "The update could not be verified: its signature is malformed"));
    return decoded;
}

QString signatureMismatchMessage()
{
    return QCoreApplication::translate("UpdateVerification",
        "The update could not be verified: its signature does not match the "
        "download, so it was not installed");
}

QByteArray verifyFileSignature(
    const QString &path, const QList<QByteArray> &publicKeysBase64, const QByteArray &signatureBase64)
{
    // Decoding comes first, so an unusable key list or signature is reported before the file is
    // opened.
    const auto [publicKeys, signature] = decodeReleaseSignature(publicKeysBase64, signatureBase64);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateException(QCoreApplication::translate("UpdateVerification", "The update could not be verified: %1")
                                  .arg(file.errorString()));
    const qint64 size = file.size();
    // An empty file cannot be mapped, so it gets a non-null pointer to no bytes; null below then
    // means that mapping failed.
    const uchar *contents = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar *>("");
    if (!contents)
        throw UpdateException(QCoreApplication::translate("UpdateVerification", "The update could not be verified: %1")
                                  .arg(file.errorString()));
    QByteArray signer;
    for (const QByteArray &publicKey : publicKeys) {
        if (ed25519SignatureHolds(reinterpret_cast<const unsigned char *>(signature.constData()), contents,
                size_t(size), reinterpret_cast<const unsigned char *>(publicKey.constData()))) {
            signer = publicKey.toBase64();
            break;
        }
    }
    // Only a real mapping is released, and before the throw below; signer holds its own bytes.
    if (size > 0)
        file.unmap(const_cast<uchar *>(contents));
    if (signer.isEmpty())
        throw UpdateException(signatureMismatchMessage());
    return signer;
}
