#include "Appcast.h"
#include "FeedSignature.h"
#include "UpdateSelection.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

// Reading and choosing from appcasts of growing size; the time per item should stay flat.
static QByteArray appcastWithItems(int count)
{
    QByteArray feed
        = R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel><title>Solvane Demo</title>)";
    for (int i = 0; i < count; ++i) {
        const QByteArray version = "1." + QByteArray::number(i / 100) + "." + QByteArray::number(i % 100);
        feed += "<item><title>Version " + version
            + "</title><pubDate>Mon, 14 Dec 2026 10:00:00 +0000</pubDate>"
              "<description><![CDATA[<ul><li>Fixes</li><li>Faster</li></ul>]]></description>"
              "<upd:version>"
            + version
            + "</upd:version>"
              "<enclosure url=\"https://updates.example.org/solvane-"
            + version
            + ".tar.gz\" length=\"1048576\""
              " type=\"application/gzip\" upd:os=\"linux\" upd:edSignature=\""
            + QByteArray(88, 'A') + "\"/></item>";
    }
    return feed + "</channel></rss>";
}

static void parseAndSelect(benchmark::State &state)
{
    const QByteArray feed = appcastWithItems(int(state.range(0)));
    const SystemIdentity system { QStringLiteral("linux"), QStringLiteral("6.1.0") };
    for (auto _ : state) {
        const Appcast appcast = parseAppcast(feed);
        benchmark::DoNotOptimize(selectUpdate(appcast.items, QStringLiteral("1.0"), system));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * feed.size());
}
BENCHMARK(parseAndSelect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What checking a signed feed's signature adds to a check: a feed of about 1 MiB (2,500 items),
// verified as a build with a key does before it reads anything; compare with parseAndSelect.
static void verifySignedFeed(benchmark::State &state)
{
    QByteArray feed = appcastWithItems(int(state.range(0)));
    feed.replace("<channel>",
        "<channel><upd:signedAt>2026-12-15T09:00:00Z</upd:signedAt><upd:validUntil>2026-12-29T09:00:00Z"
        "</upd:validUntil>");
    if (sodium_init() < 0)
        state.SkipWithError("libsodium did not start");
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    unsigned char signature[crypto_sign_BYTES];
    const QByteArray message = feedSignedMessage(feed);
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
        static_cast<unsigned long long>(message.size()), secretKey);
    const QByteArray document = feed
        + feedSignatureTrailer(QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64());
    const QByteArray key = QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64();
    for (auto _ : state)
        benchmark::DoNotOptimize(verifiedFeedBytes(document, key));
    state.SetBytesProcessed(state.iterations() * document.size());
    state.counters["feed_KiB"] = double(document.size()) / 1024;
}
BENCHMARK(verifySignedFeed)->Arg(2500)->Unit(benchmark::kMicrosecond);
BENCHMARK(parseAndSelect)->Arg(2500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
