/*
 * Computes SHA-256 on Windows through CNG or libsodium, the constructor's argument deciding which.
 * A CNG hash handle in the context marks the system path, and the other methods branch on it. Hash
 * objects are created per instance from one provider that stays open for the process. Data is
 * added in order, the digest is taken once, and the static helpers wrap that sequence for a buffer
 * or a file.
 */
#include "Sha256.h"
#include "UpdateException.h"

#include <QCoreApplication>
#include <QFile>
#include <sodium.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

namespace {

// Below this, a string in memory hashes faster through libsodium than CNG's hash is set up.
constexpr qsizetype kPortableBelow = 1024 * 1024;

const char *const kNotComputed = QT_TRANSLATE_NOOP("UpdateVerification", "SHA-256 could not be computed");

// CNG's SHA-256 provider, opened once for the process: its handle may be shared by threads.
BCRYPT_ALG_HANDLE sha256Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        // A failed open is remembered as null, so later callers get the same answer without
        // another attempt.
        return BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ? opened
                                                                                                         : nullptr;
    }();
    return provider;
}

} // namespace

struct Sha256::Context
{
    BCRYPT_HASH_HANDLE system = nullptr; // null: libsodium
    crypto_hash_sha256_state portable;
    ~Context()
    {
        // Frees only this hash; the shared provider is left open for the others.
        if (system)
            BCryptDestroyHash(system);
    }
};

Sha256::Sha256(Implementation implementation)
    : m_context(std::make_unique<Context>())
{
    if (implementation == Implementation::Fastest) {
        const BCRYPT_ALG_HANDLE provider = sha256Provider();
        // No secret is passed, which makes this a plain hash, and with no buffer given CNG
        // allocates the hash object itself. A failure throws rather than falling back to
        // libsodium.
        if (!provider || !BCRYPT_SUCCESS(BCryptCreateHash(provider, &m_context->system, nullptr, 0, nullptr, 0, 0)))
            throw UpdateException(QCoreApplication::translate("UpdateVerification", kNotComputed));
    } else if (crypto_hash_sha256_init(&m_context->portable) != 0) {
        throw UpdateException(QCoreApplication::translate("UpdateVerification", kNotComputed));
    }
}

Sha256::~Sha256() = default;

bool Sha256::usesSystemCrypto() const
{
    return m_context->system != nullptr;
}

void Sha256::addData(QByteArrayView data)
{
    // CNG declares its input pointer non-const, though it only reads the data.
    auto *bytes = reinterpret_cast<unsigned char *>(const_cast<char *>(data.data()));
    bool added = true;
    if (!m_context->system) {
        added = crypto_hash_sha256_update(&m_context->portable, bytes, size_t(data.size())) == 0;
    } else {
        // CNG takes at most a ULONG's worth at a time.
        for (qsizetype at = 0; added && at < data.size();) {
            // 2.5 GiB goes in as slices of 1, 1 and 0.5 GiB. Empty data skips the loop and counts
            // as added.
            const ULONG slice = ULONG(std::min<qsizetype>(data.size() - at, qsizetype(1) << 30));
            added = BCRYPT_SUCCESS(BCryptHashData(m_context->system, bytes + at, slice, 0));
            at += slice;
        }
    }
    if (!added)
        throw UpdateException(QCoreApplication::translate("UpdateVerification", kNotComputed));
}

QByteArray Sha256::result()
{
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    auto *bytes = reinterpret_cast<unsigned char *>(digest.data());
    // CNG needs the exact digest length, 32 bytes here, so there is no returned length to compare.
    const bool done = m_context->system
        ? BCRYPT_SUCCESS(BCryptFinishHash(m_context->system, bytes, crypto_hash_sha256_BYTES, 0))
        : crypto_hash_sha256_final(&m_context->portable, bytes) == 0;
    if (!done)
        throw UpdateException(QCoreApplication::translate("UpdateVerification", kNotComputed));
    return digest;
}

QByteArray Sha256::hash(QByteArrayView data)
{
    Sha256 hash(data.size() < kPortableBelow ? Implementation::Portable : Implementation::Fastest);
    hash.addData(data);
    return hash.result();
}

QByteArray Sha256::fileHashHex(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    Sha256 hash;
    QByteArray slice(256 * 1024, Qt::Uninitialized);
    qint64 read;
    while ((read = file.read(slice.data(), slice.size())) > 0)
        hash.addData(QByteArrayView(slice.constData(), read));
    // A read error ends the loop just as the end of the file does; only the sign of read tells
    // them apart.
    if (read < 0)
        return {};
    return hash.result().toHex();
}
