#pragma once

#include <cstddef>
#include <memory>
#include <optional>

// The system's own Ed25519 check, faster than libsodium's on a large release (its SHA-512 uses the
// processor's extensions): OpenSSL's libcrypto where it loads (SystemEd25519.cpp). Windows' CNG has
// no Ed25519, so there the answer is always none (SystemEd25519Windows.cpp). For a signature and key
// that passed the refusals of SignatureCheck.cpp; nothing where the system cannot check, and
// libsodium checks then.
std::optional<bool> systemEd25519SignatureHolds(
    const unsigned char *signature, const unsigned char *message, size_t length, const unsigned char *publicKey);

// The system's SHA-512, for a check hashed as a release arrives (StreamingSignatureCheck.h): the
// hash is the whole of that check's work per byte, and OpenSSL's runs half as fast again as
// libsodium's. Nothing from start() where the system has none for this (Windows, or no
// libcrypto), and libsodium hashes then.
class SystemSha512
{
public:
    static std::unique_ptr<SystemSha512> start();
    ~SystemSha512();
    SystemSha512(const SystemSha512 &) = delete;
    SystemSha512 &operator=(const SystemSha512 &) = delete;

    // False where the system failed to hash.
    bool addData(const unsigned char *bytes, size_t length);
    // The 64-byte digest; the hash is then spent.
    bool finish(unsigned char *digest);

private:
    struct Context;
    explicit SystemSha512(std::unique_ptr<Context> context);
    std::unique_ptr<Context> m_context;
};
