#include "StreamingSignatureCheck.h"

#include "SignatureCheck.h"
#include "SystemEd25519.h"
#include "UpdateException.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The hashing thread reads what was stored from a ring of this size, copied there as it arrives:
// the transfer's own buffers are then freed at once, as they were without the hash, and the ring is
// all the memory the check adds. The copy costs far less than the hash.
constexpr size_t kRingBytes = 256 * 1024;

// The encoding of the group's identity (y = 1), what [0]P is.
constexpr unsigned char kIdentity[crypto_core_ed25519_BYTES] = { 1 };

} // namespace

Ed25519StreamingCheck::Ed25519StreamingCheck(
    const unsigned char *signature, const unsigned char *publicKey, Ed25519Check check)
{
    std::copy(signature, signature + crypto_sign_BYTES, m_signature);
    std::copy(publicKey, publicKey + crypto_sign_PUBLICKEYBYTES, m_publicKey);
    m_refused = sodium_init() < 0 || !passesEd25519Refusals(m_signature, m_publicKey);
    if (check == Ed25519Check::Fastest)
        m_systemHash = SystemSha512::start();
    crypto_hash_sha512_init(&m_hash);
    addData(m_signature, crypto_core_ed25519_BYTES);
    addData(m_publicKey, sizeof m_publicKey);
}

Ed25519StreamingCheck::~Ed25519StreamingCheck() = default;
Ed25519StreamingCheck::Ed25519StreamingCheck(Ed25519StreamingCheck &&) noexcept = default;
Ed25519StreamingCheck &Ed25519StreamingCheck::operator=(Ed25519StreamingCheck &&) noexcept = default;

void Ed25519StreamingCheck::addData(const unsigned char *bytes, size_t length)
{
    if (m_refused)
        return;
    if (m_systemHash)
        m_refused = !m_systemHash->addData(bytes, length);
    else
        crypto_hash_sha512_update(&m_hash, bytes, length);
}

bool Ed25519StreamingCheck::holds()
{
    if (m_refused)
        return false;
    m_refused = true; // spent
    unsigned char digest[crypto_hash_sha512_BYTES];
    if (m_systemHash ? !m_systemHash->finish(digest) : crypto_hash_sha512_final(&m_hash, digest) != 0)
        return false;
    unsigned char challenge[crypto_core_ed25519_SCALARBYTES];
    crypto_core_ed25519_scalar_reduce(challenge, digest);
    const unsigned char *const r = m_signature;
    const unsigned char *const s = m_signature + crypto_core_ed25519_BYTES;
    // libsodium's equation, as crypto_sign_verify_detached() computes it: [S]B − [h]A, encoded,
    // equal to R as written. After the refusals S and h are reduced and A is of prime order, so
    // the multiples below fail only where a scalar is zero, and then they are the identity.
    unsigned char sB[crypto_core_ed25519_BYTES], hA[crypto_core_ed25519_BYTES];
    if (sodium_is_zero(s, crypto_core_ed25519_SCALARBYTES))
        std::copy(std::begin(kIdentity), std::end(kIdentity), sB);
    else if (crypto_scalarmult_ed25519_base_noclamp(sB, s) != 0)
        return false;
    unsigned char check[crypto_core_ed25519_BYTES];
    if (sodium_is_zero(challenge, sizeof challenge)) {
        std::copy(std::begin(sB), std::end(sB), check);
    } else if (crypto_scalarmult_ed25519_noclamp(hA, challenge, m_publicKey) != 0
        || crypto_core_ed25519_sub(check, sB, hA) != 0) {
        return false;
    }
    return sodium_memcmp(check, r, crypto_core_ed25519_BYTES) == 0;
}

// The thread that hashes, fed through the ring. `stored` and `hashed` count bytes from the start:
// the bytes from hashed to stored are in the ring, waiting, and only the storing side writes past
// stored, only the hashing side reads before it.
struct StreamingSignatureCheck::Hashing
{
    std::vector<Ed25519StreamingCheck> checks; // one per key
    std::unique_ptr<unsigned char[]> ring = std::make_unique<unsigned char[]>(kRingBytes);
    std::mutex mutex;
    std::condition_variable changed;
    quint64 stored = 0;
    quint64 hashed = 0;
    bool ended = false;
    std::thread thread;

    Hashing(const QList<QByteArray> &publicKeys, const QByteArray &signature)
    {
        for (const QByteArray &key : publicKeys)
            checks.emplace_back(reinterpret_cast<const unsigned char *>(signature.constData()),
                reinterpret_cast<const unsigned char *>(key.constData()));
        thread = std::thread([this] { hashUntilEnded(); });
    }
    ~Hashing() { end(); }

    void hashUntilEnded()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return ended || stored > hashed; });
            if (stored == hashed)
                return;
            const size_t at = size_t(hashed % kRingBytes);
            const size_t length = std::min(size_t(stored - hashed), kRingBytes - at);
            lock.unlock();
            for (Ed25519StreamingCheck &check : checks)
                check.addData(ring.get() + at, length);
            lock.lock();
            hashed += length;
            changed.notify_all();
        }
    }

    // Waits for room in the ring where the hash lags.
    void add(const unsigned char *bytes, size_t length)
    {
        while (length > 0) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return stored - hashed < kRingBytes; });
            const size_t at = size_t(stored % kRingBytes);
            const size_t room = std::min(kRingBytes - size_t(stored - hashed), kRingBytes - at);
            const size_t piece = std::min(room, length);
            lock.unlock();
            std::memcpy(ring.get() + at, bytes, piece);
            lock.lock();
            stored += piece;
            changed.notify_all();
            bytes += piece;
            length -= piece;
        }
    }

    // Waits until everything stored is hashed.
    void end()
    {
        {
            const std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

StreamingSignatureCheck::StreamingSignatureCheck(
    const QList<QByteArray> &publicKeysBase64, const QByteArray &signatureBase64)
{
    auto [publicKeys, signature] = decodeReleaseSignature(publicKeysBase64, signatureBase64);
    m_publicKeys = std::move(publicKeys);
    m_signature = std::move(signature);
    m_hashing = std::make_unique<Hashing>(m_publicKeys, m_signature);
}

StreamingSignatureCheck::~StreamingSignatureCheck() = default;

void StreamingSignatureCheck::addData(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_hashing->add(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
    m_size += bytes.size();
}

void StreamingSignatureCheck::restart()
{
    m_hashing = std::make_unique<Hashing>(m_publicKeys, m_signature);
    m_size = 0;
}

QByteArray StreamingSignatureCheck::signer()
{
    m_hashing->end();
    QByteArray signer;
    for (qsizetype key = 0; key < m_publicKeys.size() && signer.isEmpty(); ++key) {
        if (m_hashing->checks[size_t(key)].holds())
            signer = m_publicKeys[key].toBase64();
    }
    if (signer.isEmpty())
        throw UpdateException(signatureMismatchMessage());
    return signer;
}
