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
    const bool holds = key && context && openssl->digestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1
        && openssl->digestVerify(context, signature, crypto_sign_BYTES, message, length) == 1;
    openssl->freeDigestContext(context);
    openssl->freeKey(key);
    return holds;
}
