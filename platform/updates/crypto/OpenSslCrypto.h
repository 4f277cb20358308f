#pragma once

#include <openssl/evp.h>

// The functions of OpenSSL's libcrypto that releases are hashed and checked with, from libcrypto
// loaded at their first use rather than with the program: loaded and set up it costs about 3 MiB
// and a few milliseconds that a start-up has no use for. It is loaded by its ABI name, so the
// dynamic loader finds the same library it would link: a bundle's own first, then the system's.
struct OpenSslCrypto
{
    decltype(&EVP_MD_CTX_new) newDigestContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeDigestContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_sha512) sha512 = nullptr;
    decltype(&EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) digestFinal = nullptr;
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&EVP_DigestVerify) digestVerify = nullptr;
};

// The functions, or null where libcrypto cannot be loaded (the callers then use libsodium).
const OpenSslCrypto *openSslCrypto();
