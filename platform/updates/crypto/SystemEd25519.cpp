/*
 * Verifies Ed25519 signatures and computes SHA-512 through the object openSslCrypto() returns;
 * without one, both entry points return nothing. The signature check makes and frees its key and
 * context within one call, while a hash keeps its context from start() through addData() to
 * finish().
 */
#include "SystemEd25519.h"

#include "OpenSslCrypto.h"

#include <sodium.h>

std::optional<bool> systemEd25519SignatureHolds(
    const unsigned char *signature, const unsigned char *message, size_t length, const unsigned char *publicKey)
{
    const OpenSslCrypto *openssl = openSslCrypto();
    if (!openssl)
        return std::nullopt;
    EVP_PKEY *key = openssl->newRawPublicKey(EVP_PKEY_ED25519, nullptr, publicKey, crypto_sign_PUBLICKEYBYTES);
    EVP_MD_CTX *context = openssl->newDigestContext();
    // Ed25519 hashes internally, so no digest type is given and the message goes in whole. Only 1
    // means a valid signature: OpenSSL also reports failure as 0 or a negative number, which would
    // convert to true.
    const bool holds = key && context && openssl->digestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1
        && openssl->digestVerify(context, signature, crypto_sign_BYTES, message, length) == 1;
    openssl->freeDigestContext(context);
    openssl->freeKey(key);
    return holds;
}

struct SystemSha512::Context
{
    const OpenSslCrypto *openssl = nullptr;
    EVP_MD_CTX *digest = nullptr;
    Context() = default;
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    // Dereferences openssl, so start() must set it before its first early return.
    ~Context() { openssl->freeDigestContext(digest); }
};

SystemSha512::SystemSha512(std::unique_ptr<Context> context)
    : m_context(std::move(context))
{
}

SystemSha512::~SystemSha512() = default;

std::unique_ptr<SystemSha512> SystemSha512::start()
{
    const OpenSslCrypto *openssl = openSslCrypto();
    if (!openssl)
        return nullptr;
    auto context = std::make_unique<Context>();
    context->openssl = openssl;
    context->digest = openssl->newDigestContext();
    if (!context->digest || openssl->digestInit(context->digest, openssl->sha512(), nullptr) != 1)
        return nullptr;
    return std::unique_ptr<SystemSha512>(new SystemSha512(std::move(context)));
}

bool SystemSha512::addData(const unsigned char *bytes, size_t length)
{
    return m_context->openssl->digestUpdate(m_context->digest, bytes, length) == 1;
}

// The caller's buffer needs room for 64 bytes.
bool SystemSha512::finish(unsigned char *digest)
{
    unsigned int length = 0;
    return m_context->openssl->digestFinal(m_context->digest, digest, &length) == 1 && length == 64;
}
