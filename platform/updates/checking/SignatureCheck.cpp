/*
 * Checks a detached Ed25519 signature over a file's whole content with libsodium.
 * verifyFileSignature decodes the key and the signature with decodeBase64Exactly before it opens
 * the file, then maps the file and verifies it in one call. A normal return means the signature
 * matched; a failure throws UpdateError.
 */
#include "SignatureCheck.h"

#include "UpdateError.h"

#include <QFile>
#include <sodium.h>

QByteArray decodeBase64Exactly(const QByteArray &text, qsizetype size)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // The verifier reads a fixed 32 bytes of key and 64 of signature through bare pointers, so a
    // shorter value would be read past its end.
    if (!decoded || decoded.decoded.size() != size)
        return {};
    return decoded.decoded;
}

void verifyFileSignature(const QString &path, const QByteArray &publicKeyBase64, const QByteArray &signatureBase64)
{
    // Returns 1 when the library is already started, so repeated calls are harmless and only a
    // negative result is a failure.
    if (sodium_init() < 0)
        throw UpdateError(QStringLiteral("The update could not be verified: the signature library did not start"));
    const QByteArray publicKey = decodeBase64Exactly(publicKeyBase64, crypto_sign_PUBLICKEYBYTES);
    if (publicKey.isEmpty())
        throw UpdateError(QStringLiteral("The update could not be verified: this build has no usable update key"));
    if (signatureBase64.trimmed().isEmpty())
        throw UpdateError(QStringLiteral("The update could not be verified: the feed gives it no signature"));
    const QByteArray signature = decodeBase64Exactly(signatureBase64, crypto_sign_BYTES);
    if (signature.isEmpty())
        throw UpdateError(QStringLiteral("The update could not be verified: its signature is malformed"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("The update could not be verified: %1").arg(file.errorString()));
    const qint64 size = file.size();
    // Mapping zero bytes fails, so an empty file gets a non-null pointer instead and is verified
    // with length 0.
    const uchar *contents = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar *>("");
    if (!contents)
        throw UpdateError(QStringLiteral("The update could not be verified: %1").arg(file.errorString()));
    const int result
        = crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()), contents,
            static_cast<unsigned long long>(size), reinterpret_cast<const unsigned char *>(publicKey.constData()));
    if (size > 0)
        file.unmap(const_cast<uchar *>(contents));
    if (result != 0)
        throw UpdateError(QStringLiteral("The update could not be verified: its signature does not match the "
                                         "download, so it was not installed"));
}
