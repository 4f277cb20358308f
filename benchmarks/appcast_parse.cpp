#include "Appcast.h"
#include "UpdateSelection.h"

#include <benchmark/benchmark.h>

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

BENCHMARK_MAIN();
