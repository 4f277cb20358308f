/*
 * Times three kinds of work on synthetic appcasts: parsing one and choosing an update, checking a
 * single-key signature, and checking signatures against a key list. The benchmarks share one feed
 * generator and do their setup (feed, fresh keys, signatures) before the timed loop, so only the
 * parsing or checking is measured. In the signed cases the order matters: the dates go into the
 * feed first, then the feed is signed, and the trailers are appended last.
 */
#include "Appcast.h"
#include "FeedSignature.h"
#include "RoleSignedFeed.h"
#include "Sha256.h"
#include "UpdateSelection.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

// Reading and choosing from appcasts of growing size; the time per item should stay flat.
static QByteArray appcastWithItems(int count)
{
    QByteArray feed
        = R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel><title>Solvane Demo</title>)";
    // The index is split so that versions are distinct and rise with it: item 0 is 1.0.0, item 99
    // is 1.0.99 and item 1234 is 1.12.34. The signature is filler of 88 characters, the base64
    // length of a 64-byte Ed25519 signature.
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
    // Each pass parses afresh, so the cost of building and freeing the item list counts too.
    // DoNotOptimize keeps the compiler from dropping a selection nobody reads.
    for (auto _ : state) {
        const Appcast appcast = parseAppcast(feed);
        benchmark::DoNotOptimize(selectUpdate(appcast.items, QStringLiteral("1.0"), system));
    }
    // Gives items per second: about the same rate at 1,000 and 10,000 items means the time grows
    // linearly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * feed.size());
}
BENCHMARK(parseAndSelect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What checking a signed feed's signature adds to a check: a feed of about 1 MiB (2,500 items),
// verified as a build with a key does before it reads anything; compare with parseAndSelect.
static void verifySignedFeed(benchmark::State &state)
{
    QByteArray feed = appcastWithItems(int(state.range(0)));
    // Must come before signing, since a later change to the feed would no longer match its
    // signature. The generated feed has one channel tag, so the dates go in once.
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
    // The signature covers the message made from the feed without this trailer; the trailer
    // carries it as base64 text.
    const QByteArray document = feed
        + feedSignatureTrailer(QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64());
    const QByteArray key = QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey).toBase64();
    for (auto _ : state)
        benchmark::DoNotOptimize(verifiedFeedBytes(document, key));
    // Counts the whole document, trailer included, as that is what each pass is given.
    state.SetBytesProcessed(state.iterations() * document.size());
    state.counters["feed_KiB"] = double(document.size()) / 1024;
}
BENCHMARK(verifySignedFeed)->Arg(2500)->Unit(benchmark::kMicrosecond);

// The same feed checked by the roles of a key list of N release keys (1 and the most a role may
// have), signed by the last of them, with a timestamp: the trailers name no key, so each key is
// tried in turn, and this is the dearest case.
static void verifyFeedByRoles(benchmark::State &state)
{
    // The size is fixed here because the benchmark's argument is the number of release keys.
    QByteArray feed = appcastWithItems(2500);
    feed.replace("<channel>",
        "<channel><upd:signedAt>2026-12-15T09:00:00Z</upd:signedAt><upd:validUntil>2026-12-29T09:00:00Z"
        "</upd:validUntil>");
    if (sodium_init() < 0)
        state.SkipWithError("libsodium did not start");
    // Returns the raw public key and leaves the secret in the caller's array, which is resized
    // first because libsodium writes straight into its buffer.
    const auto keyPair = [](QByteArray &secret) {
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        secret.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(publicKey, reinterpret_cast<unsigned char *>(secret.data()));
        return QByteArray(reinterpret_cast<const char *>(publicKey), sizeof publicKey);
    };
    const auto sign = [](const QByteArray &secret, const QByteArray &message) {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
            static_cast<unsigned long long>(message.size()),
            reinterpret_cast<const unsigned char *>(secret.constData()));
        return QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64();
    };
    KeyList list;
    list.version = 1;
    QByteArray releaseSecret, timestampSecret, rootSecret;
    list.root = { { keyPair(rootSecret) }, 1 };
    // Each turn overwrites releaseSecret, so after the loop it belongs to the last key appended.
    // With three keys, the signature made below matches only the third.
    for (int key = 0; key < state.range(0); ++key)
        list.release.publicKeys.append(keyPair(releaseSecret));
    list.release.threshold = 1;
    list.timestamp = { { keyPair(timestampSecret) }, 1 };
    // The hash is of the feed before any trailer is added, the same bytes the release signature is
    // made from.
    const QByteArray timestampBytes = feedTimestampBytes({ Sha256::hashHex(feed), 1,
        QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC), QDateTime(QDate(2026, 12, 22), QTime(9, 0), Qt::UTC) });
    const SignedEnvelope timestamp { timestampBytes,
        { { list.timestamp.publicKeys[0].toBase64(),
            sign(timestampSecret, feedTimestampSignedMessage(timestampBytes)) } } };
    // The release key signs the feed and the timestamp key signs the timestamp's own bytes, so
    // neither signature covers a trailer.
    const QByteArray document
        = feed + feedSignatureTrailer(sign(releaseSecret, feedSignedMessage(feed))) + feedTimestampTrailer(timestamp);
    for (auto _ : state)
        benchmark::DoNotOptimize(verifiedFeedByRoles(document, list));
    state.SetBytesProcessed(state.iterations() * document.size());
}
BENCHMARK(verifyFeedByRoles)->Arg(1)->Arg(kMostKeysPerRole)->Unit(benchmark::kMicrosecond);
// The same item count as the signed feeds above, so that their checking time can be set against
// parsing time directly.
BENCHMARK(parseAndSelect)->Arg(2500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
