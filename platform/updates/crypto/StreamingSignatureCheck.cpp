#include "StreamingSignatureCheck.h"

#include "SignatureCheck.h"
#include "SystemEd25519.h"
#include "UpdateError.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Bytes handed to the hashing thread and not yet hashed, at most: enough that a short lag of the
// hash (a busy core) does not hold up the transfer, little enough not to show in the memory taken.
constexpr qsizetype kMostQueued = 2 * 1024 * 1024;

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

// The thread that hashes, fed through a bounded queue. A QByteArray handed over shares its bytes
// (they are not copied) and is never changed after.
struct StreamingSignatureCheck::Hashing
{
    std::vector<Ed25519StreamingCheck> checks; // one per key
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> queue;
    qsizetype queued = 0;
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
            changed.wait(lock, [this] { return ended || !queue.empty(); });
            if (queue.empty())
                return;
            const QByteArray bytes = queue.front();
            lock.unlock();
            for (Ed25519StreamingCheck &check : checks)
                check.addData(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
            lock.lock();
            queue.pop_front();
            queued -= bytes.size();
            changed.notify_all();
        }
    }

    void add(const QByteArray &bytes)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return queued < kMostQueued; });
        queue.push_back(bytes);
        queued += bytes.size();
        changed.notify_all();
    }

    // Waits until everything queued is hashed.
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

void StreamingSignatureCheck::addData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_hashing->add(bytes);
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
        throw UpdateError(signatureMismatchMessage());
    return signer;
}
