#pragma once

#include "SignatureCheck.h"

#include <cstddef>
#include <memory>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <sodium.h>

class SystemSha512;

// An Ed25519 check over a message that arrives in pieces. The check's only per-byte work is
// SHA-512 over R ‖ A ‖ message, and R (the signature's first half) and A (the key) are known before
// the first byte, so the hash runs as the bytes arrive and only a fixed amount of group arithmetic
// is left for the end. It accepts and refuses exactly what ed25519SignatureHolds() does over the
// whole message: the same refusals (S reduced, R and the key canonical points of the prime-order
// group), then libsodium's own equation, R = [S]B − [h]A. The hash is the system's where it has
// one (SystemSha512), libsodium's otherwise or where asked (Ed25519Check::Libsodium); the group
// arithmetic is always libsodium's.
class Ed25519StreamingCheck
{
public:
    // `signature` is crypto_sign_BYTES, `publicKey` crypto_sign_PUBLICKEYBYTES; both are copied.
    Ed25519StreamingCheck(
        const unsigned char *signature, const unsigned char *publicKey, Ed25519Check check = Ed25519Check::Fastest);
    ~Ed25519StreamingCheck();
    Ed25519StreamingCheck(Ed25519StreamingCheck &&) noexcept;
    Ed25519StreamingCheck &operator=(Ed25519StreamingCheck &&) noexcept;

    void addData(const unsigned char *bytes, size_t length);
    // Whether the signature holds over everything added; the check is then spent.
    bool holds();
    // Whether it hashes through the system's SHA-512.
    bool usesSystemHash() const { return m_systemHash != nullptr; }

private:
    unsigned char m_signature[crypto_sign_BYTES];
    unsigned char m_publicKey[crypto_sign_PUBLICKEYBYTES];
    std::unique_ptr<SystemSha512> m_systemHash; // null: libsodium's, in m_hash
    crypto_hash_sha512_state m_hash;
    bool m_refused = false; // by the refusals, which need no byte of the message
};

// The signature of a release (base64, as the appcast's edSignature) by any one of the release keys
// (base64), checked as the release is stored: give it every byte in order (addData), start it again
// where the file starts again (restart), and ask for the signer after the last byte. Hashing runs
// on a thread of its own, so that it overlaps the transfer instead of adding to it; it holds at
// most 256 KiB of bytes not yet hashed, copied, and addData() waits for the hash when it lags further.
class StreamingSignatureCheck
{
public:
    // Throws UpdateException, as verifyFileSignature() does, when there is no usable key or the
    // signature is missing or malformed: before anything is downloaded.
    StreamingSignatureCheck(const QList<QByteArray> &publicKeysBase64, const QByteArray &signatureBase64);
    ~StreamingSignatureCheck();
    StreamingSignatureCheck(const StreamingSignatureCheck &) = delete;
    StreamingSignatureCheck &operator=(const StreamingSignatureCheck &) = delete;

    void addData(QByteArrayView bytes);
    // Forgets what was added: the file is being written again from its first byte.
    void restart();
    // The bytes added since the start (or the last restart).
    qint64 size() const { return m_size; }
    // The key (base64) that signed what was added. Throws UpdateException with verifyFileSignature()'s
    // message when it is no key's signature over it. The check is then spent.
    QByteArray signer();

private:
    struct Hashing;
    QList<QByteArray> m_publicKeys; // raw
    QByteArray m_signature; // raw
    std::unique_ptr<Hashing> m_hashing;
    qint64 m_size = 0;
};
