// SHA-256 throughput over 64 MiB: OpenSSL's EVP interface (what the facility and the tool hash
// with), libsodium's (what delta rebuilds used before) and Qt's own. Google Benchmark; figures,
// not a test.
//
// Run: build/release/benchmarks/bench_sha256
#include "Sha256.h"

#include <array>
#include <benchmark/benchmark.h>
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

} // namespace

BENCHMARK(openSslEvp)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(libsodium)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(qtCryptographicHash)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_MAIN();
