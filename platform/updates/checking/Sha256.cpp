/*
 * Computes SHA-256 with one OpenSSL digest context per object. The constructor starts it, addData
 * may be called repeatedly and result finishes it; hash and fileHashHex run that sequence
 * themselves. An OpenSSL failure throws UpdateError, whereas a file that cannot be opened or
 * mapped gives an empty array.
 */
#include "Sha256.h"

#include "UpdateError.h"

#include <openssl/evp.h>
#include <QFile>

struct Sha256::Context
{
    EVP_MD_CTX *digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha256::Sha256()
    : m_context(std::make_unique<Context>())
{
    if (!m_context->digest || EVP_DigestInit_ex(m_context->digest, EVP_sha256(), nullptr) != 1)
        throw UpdateError(QStringLiteral("SHA-256 is not available from this system's OpenSSL"));
}

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView data)
{
    if (EVP_DigestUpdate(m_context->digest, data.data(), size_t(data.size())) != 1)
        throw UpdateError(QStringLiteral("SHA-256 could not be computed"));
}

QByteArray Sha256::result()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->digest, reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
        throw UpdateError(QStringLiteral("SHA-256 could not be computed"));
    digest.truncate(int(length));
    return digest;
}

QByteArray Sha256::hash(QByteArrayView data)
{
    Sha256 hash;
    hash.addData(data);
    return hash.result();
}

QByteArray Sha256::fileHashHex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    // An empty file cannot be mapped, so it gets the hash of no data, not the empty array that
    // means failure.
    if (file.size() > 0) {
        const uchar *contents = file.map(0, file.size());
        if (!contents)
            return {};
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(contents), file.size()));
        file.unmap(const_cast<uchar *>(contents));
    }
    return hash.result().toHex();
}
