/*
 * Resolves libcrypto's hashing and signature functions at run time into one table of pointers
 * shared by the process. The first call does the loading, and later calls return the same outcome,
 * whether that was the table or null.
 */
#include "OpenSslCrypto.h"

#include <QLibrary>
#include <type_traits>

const OpenSslCrypto *openSslCrypto()
{
    // Concurrent first callers wait here until one of them has finished loading.
    static const OpenSslCrypto *const loaded = []() -> const OpenSslCrypto * {
#if defined(Q_OS_WIN)
        static QLibrary library(QStringLiteral("libcrypto-3-x64"));
#else
        static QLibrary library(QStringLiteral("crypto"), 3);
#endif
        if (!library.load())
            return nullptr;
        static OpenSslCrypto functions;
        const auto resolve = [](auto &function, const char *name) {
            // The cast takes its type from the field, so the header's declaration fixes the
            // signature.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        // One missing symbol stops the chain and yields null, so callers need not test single
        // pointers.
        const bool complete = resolve(functions.newDigestContext, "EVP_MD_CTX_new")
            && resolve(functions.freeDigestContext, "EVP_MD_CTX_free") && resolve(functions.sha256, "EVP_sha256")
            && resolve(functions.sha512, "EVP_sha512") && resolve(functions.digestInit, "EVP_DigestInit_ex")
            && resolve(functions.digestUpdate, "EVP_DigestUpdate")
            && resolve(functions.digestFinal, "EVP_DigestFinal_ex")
            && resolve(functions.newRawPublicKey, "EVP_PKEY_new_raw_public_key")
            && resolve(functions.freeKey, "EVP_PKEY_free")
            && resolve(functions.digestVerifyInit, "EVP_DigestVerifyInit")
            && resolve(functions.digestVerify, "EVP_DigestVerify");
        return complete ? &functions : nullptr;
    }();
    return loaded;
}
