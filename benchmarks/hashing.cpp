// Hashing and signature checks, the work an install does per byte. SHA-256 over 64 MiB through
// OpenSSL's EVP interface (what the facility and the tool hash with), libsodium's (what delta
// rebuilds used before) and Qt's own; and an Ed25519 signature over 200 MiB (a release) checked as
// the installer checks it, hashed in 1 MiB pieces as the release arrives (StreamingSignatureCheck.h:
// SHA-512 through OpenSSL, libsodium's refusals and equation), and over the whole release by
// libsodium alone and by OpenSSL alone. Google Benchmark; figures, not a test.
//
// Run: build/release/benchmarks/bench_hashing
#include "Sha256.h"
#include "StreamingSignatureCheck.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <sodium.h>

namespace {

const QByteArray &content()
{
    // Not all zeros, not compressible structure: the hash's speed does not depend on either.
    static const QByteArray bytes = [] {
        QByteArray data(64 * 1024 * 1024, Qt::Uninitialized);
        randombytes_buf_deterministic(data.data(), size_t(data.size()), std::array<unsigned char, 32> {}.data());
        return data;
    }();
    return bytes;
}

void openSslEvp(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha256::hash(content()));
    state.SetBytesProcessed(state.iterations() * content().size());
}

void libsodium(benchmark::State &state)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    for (auto _ : state) {
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(content().constData()),
            static_cast<unsigned long long>(content().size()));
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * content().size());
}

void qtCryptographicHash(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(content(), QCryptographicHash::Sha256));
    state.SetBytesProcessed(state.iterations() * content().size());
}

// A 200 MiB release, its key pair and its signature, made once.
struct SignedRelease
{
    QByteArray bytes = QByteArray(200 * 1024 * 1024, 'r');
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    unsigned char signature[crypto_sign_BYTES];
    SignedRelease()
    {
        randombytes_buf(bytes.data(), size_t(bytes.size()));
        crypto_sign_keypair(publicKey, secretKey);
        crypto_sign_detached(signature, nullptr, data(), size(), secretKey);
    }
    const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(bytes.constData()); }
    unsigned long long size() const { return static_cast<unsigned long long>(bytes.size()); }
};

const SignedRelease &release()
{
    static const SignedRelease made;
    return made;
}

void ed25519Libsodium(benchmark::State &state)
{
    const SignedRelease &signedRelease = release();
    for (auto _ : state) {
        if (crypto_sign_verify_detached(
                signedRelease.signature, signedRelease.data(), signedRelease.size(), signedRelease.publicKey)
            != 0)
            state.SkipWithError("libsodium refused a good signature");
    }
    state.SetBytesProcessed(state.iterations() * qint64(signedRelease.size()));
}

void ed25519OpenSsl(benchmark::State &state)
{
    const SignedRelease &signedRelease = release();
    EVP_PKEY *key
        = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, signedRelease.publicKey, crypto_sign_PUBLICKEYBYTES);
    for (auto _ : state) {
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        const bool verified = EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1
            && EVP_DigestVerify(context, signedRelease.signature, crypto_sign_BYTES, signedRelease.data(),
                   size_t(signedRelease.size()))
                == 1;
        EVP_MD_CTX_free(context);
        if (!verified)
            state.SkipWithError("OpenSSL refused a good signature");
    }
    EVP_PKEY_free(key);
    state.SetBytesProcessed(state.iterations() * qint64(signedRelease.size()));
}

void ed25519Streaming(benchmark::State &state)
{
    const SignedRelease &signedRelease = release();
    constexpr size_t kPiece = 1024 * 1024;
    for (auto _ : state) {
        Ed25519StreamingCheck check(signedRelease.signature, signedRelease.publicKey);
        for (size_t at = 0; at < signedRelease.size(); at += kPiece)
            check.addData(signedRelease.data() + at, std::min<size_t>(kPiece, signedRelease.size() - at));
        if (!check.holds())
            state.SkipWithError("the streaming check refused a good signature");
    }
    state.SetBytesProcessed(state.iterations() * qint64(signedRelease.size()));
}

} // namespace

BENCHMARK(ed25519Streaming)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ed25519Libsodium)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ed25519OpenSsl)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(openSslEvp)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(libsodium)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(qtCryptographicHash)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
