/*
 * Computes SHA-256 behind one interface over two implementations, chosen in the constructor and
 * kept for the object's life. The choice lives in the context: a function table there sends
 * addData() and result() to OpenSSL, and its absence sends them to libsodium. Data goes in in
 * order and the digest is taken once at the end, a sequence the static helpers wrap. Failures to
 * compute are thrown, while an unreadable file gives an empty result.
 */
#include "Sha256.h"

#include "OpenSslCrypto.h"
#include "UpdateException.h"

#include <QCoreApplication>
#include <QFile>
#include <sodium.h>

namespace {

// Below this, a string in memory hashes faster through libsodium than OpenSSL can be set up.
constexpr qsizetype kPortableBelow = 1024 * 1024;

const char *const kNotComputed = QT_TRANSLATE_NOOP("UpdateVerification", "SHA-256 could not be computed");

} // namespace

struct Sha256::Context
{
    const OpenSslCrypto *evp = nullptr; // null: libsodium
    EVP_MD_CTX *digest = nullptr;
    crypto_hash_sha256_state portable;
    ~Context()
    {
        if (digest)
            evp->freeDigestContext(digest);
    }
};

Sha256::Sha256(Implementation implementation)
    : m_context(std::make_unique<Context>())
{
    if (implementation == Implementation::Fastest)
        m_context->evp = openSslCrypto();
    if (m_context->evp) {
        m_context->digest = m_context->evp->newDigestContext();
        // Once libcrypto has loaded, a failed set-up throws instead of turning to libsodium. The
        // context member is already built by then, so its destructor still runs and frees a digest
        // that was allocated.
        if (!m_context->digest || m_context->evp->digestInit(m_context->digest, m_context->evp->sha256(), nullptr) != 1)
            throw UpdateException(QCoreApplication::translate(
                "UpdateVerification", "SHA-256 is not available from this system's OpenSSL"));
    } else if (crypto_hash_sha256_init(&m_context->portable) != 0) {
        throw UpdateException(QCoreApplication::translate("UpdateVerification", kNotComputed));
    }
}

// Defined where Context is complete, which unique_ptr needs to delete it.
Sha256::~Sha256() = default;

bool Sha256::usesSystemCrypto() const
{
    return m_context->evp != nullptr;
}

void Sha256::addData(QByteArrayView data)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    // OpenSSL reports success as 1, libsodium as 0.
    const bool added = m_context->evp
        ? m_context->evp->digestUpdate(m_context->digest, bytes, size_t(data.size())) == 1
        : crypto_hash_sha256_update(&m_context->portable, bytes, size_t(data.size())) == 0;
    if (!added)
        throw UpdateException(QCoreApplication::translate("UpdateVerification", kNotComputed));
}

QByteArray Sha256::result()
{
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(digest.data());
    // Only OpenSSL writes this; on the libsodium path it keeps its 32 and passes the length test
    // below.
    unsigned int length = crypto_hash_sha256_BYTES;
    const bool done = m_context->evp ? m_context->evp->digestFinal(m_context->digest, bytes, &length) == 1
                                     : crypto_hash_sha256_final(&m_context->portable, bytes) == 0;
    if (!done || length != crypto_hash_sha256_BYTES)
        throw UpdateException(QCoreApplication::translate("UpdateVerification", kNotComputed));
    return digest;
}

QByteArray Sha256::hash(QByteArrayView data)
{
    // 1,048,575 bytes still go to libsodium; 1,048,576 go to the fastest.
    Sha256 hash(data.size() < kPortableBelow ? Implementation::Portable : Implementation::Fastest);
    hash.addData(data);
    return hash.result();
}

QByteArray Sha256::fileHashHex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    // Read in slices rather than mapped: a file just written is in the page cache, and copying it
    // from there costs less than a page fault per 4 KiB of a mapping (a delta hashes the whole
    // release this way).
    Sha256 hash;
    QByteArray slice(256 * 1024, Qt::Uninitialized);
    qint64 read;
    while ((read = file.read(slice.data(), slice.size())) > 0)
        hash.addData(QByteArrayView(slice.constData(), read));
    // read() gives 0 at the end and -1 on an error, so the digest of a partly read file is not
    // returned.
    if (read < 0)
        return {};
    // An empty file still gives 64 hex digits, which keeps the empty result for failures.
    return hash.result().toHex();
}
