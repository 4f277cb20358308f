// What the conditional check and the resumed download save on the wire, against nginx over TLS on
// loopback:
//  - a check of an unchanged signed feed of 10 items ("304 Not Modified") against a full fetch;
//  - a 25 MiB release whose connection drops at 80%, resumed, against its size.
// HTTP bytes are what nginx logged as sent (status line, headers, body); TCP bytes are all that
// reached the client, the TLS handshake of a fresh connection included (each check runs long after
// the last, on a connection of its own). nginx counts what it handed to its socket, so for a
// dropped connection it also counts what was still in flight and lost with it.

#include "AwaitTask.h"
#include "CuttingRelay.h"
#include "FeedClient.h"
#include "ReleaseFixture.h"
#include "TlsWebServer.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

namespace {

// Ten releases as a publisher's tool writes them: notes, the full archive and two deltas, each
// signed.
QByteArray tenItemFeed(const SigningKey &key)
{
    QByteArray items;
    for (int i = 0; i < 10; ++i) {
        const QByteArray version = "1." + QByteArray::number(10 + i) + ".0";
        const auto signature = [&](const QByteArray &what) { return key.signBase64(version + what); };
        items += "<item><title>Version " + version + "</title><upd:version>" + version
            + "</upd:version><pubDate>Tue, 15 Dec 2026 09:00:00 +0000</pubDate>"
              "<description><![CDATA[<h2>What is new</h2><ul><li>Faster start-up on older machines.</li>"
              "<li>The counter keeps its value across restarts.</li><li>Fixes a crash when the display "
              "goes away.</li><li>Translations updated.</li></ul>]]></description>"
              "<enclosure url=\"https://updates.example.org/dist/solvane-demo-"
            + version + "-linux-x86_64.tar.xz\" length=\"31457280\" type=\"application/x-xz\" upd:edSignature=\""
            + signature("full") + "\"/>";
        for (int from = 1; from <= 2; ++from) {
            const QByteArray fromVersion = "1." + QByteArray::number(10 + i - from) + ".0";
            items += "<upd:deltas><enclosure url=\"https://updates.example.org/dist/solvane-demo-" + fromVersion
                + "-to-" + version + ".delta\" upd:deltaFrom=\"" + fromVersion
                + "\" length=\"1048576\" upd:edSignature=\"" + signature(fromVersion) + "\"/></upd:deltas>";
        }
        items += "</item>\n";
    }
    const QByteArray feed = R"(<?xml version="1.0"?><rss version="2.0" xmlns:upd="urn:solvane:update"><channel>)"
        + items + "</channel></rss>";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return signFeed(feed, { key }, now, now.addDays(14));
}

void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("could not write %s", qPrintable(path));
}

qint64 lastLoggedBytes(const TlsWebServer &server, int count)
{
    for (int waited = 0; server.requests().size() < count && waited < 5000; waited += 10)
        QThread::msleep(10);
    return server.requests().constLast().bytesSent;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const TestAuthority authority;
    authority.trustInThisProcess();
    QTemporaryDir root;
    QDir().mkpath(root.filePath(QStringLiteral("dist")));
    const QByteArray feed = tenItemFeed(SigningKey::generate());
    write(root.filePath(QStringLiteral("dist/appcast.xml")), feed);
    TlsWebServer server({ root.path(), &authority });

    // Each check on a connection of its own, through a relay that counts what reaches the client.
    int logged = 0;
    const auto check = [&](const Validators &kept, qint64 &httpBytes, qint64 &tcpBytes) {
        CuttingRelay counter(server.port(), 0, 0);
        QNetworkAccessManager network;
        network.setAutoDeleteReplies(false);
        const DocumentAnswer answer = awaitTask(fetchDocumentUnlessUnchanged(
            network, server.url(QStringLiteral("/dist/appcast.xml"), counter.port()), kept));
        httpBytes = lastLoggedBytes(server, ++logged);
        tcpBytes = counter.bytesRelayed();
        return answer;
    };
    qint64 fullHttp = 0, fullTcp = 0, unchangedHttp = 0, unchangedTcp = 0;
    const DocumentAnswer full = check({}, fullHttp, fullTcp);
    const DocumentAnswer unchanged = check(full.validators, unchangedHttp, unchangedTcp);
    if (!unchanged.notModified)
        qFatal("the unchanged feed was sent again");

    std::printf("Check of an unchanged signed feed of 10 items (%lld bytes; sent gzip-compressed)\n",
        static_cast<long long>(feed.size()));
    std::printf("  %-28s %12s %12s\n", "", "HTTP bytes", "TCP bytes");
    std::printf(
        "  %-28s %12lld %12lld\n", "full fetch", static_cast<long long>(fullHttp), static_cast<long long>(fullTcp));
    std::printf("  %-28s %12lld %12lld\n", "conditional (304)", static_cast<long long>(unchangedHttp),
        static_cast<long long>(unchangedTcp));
    std::printf("  %-28s %11.1f%% %11.1f%%\n", "conditional / full", 100.0 * unchangedHttp / fullHttp,
        100.0 * unchangedTcp / fullTcp);
    std::printf("  %-28s %11.1f%%\n", "304 / uncompressed feed", 100.0 * unchangedHttp / feed.size());

    // A 25 MiB release, the connection dropped at 80%.
    const qint64 size = 25 * 1024 * 1024;
    QByteArray release(size, Qt::Uninitialized);
    QRandomGenerator generator(11);
    generator.fillRange(reinterpret_cast<quint32 *>(release.data()), release.size() / 4);
    write(root.filePath(QStringLiteral("dist/release.tar.xz")), release);
    CuttingRelay relay(server.port(), size * 8 / 10, 1);
    QNetworkAccessManager network;
    network.setAutoDeleteReplies(false);
    QTemporaryFile download;
    download.open();
    const int before = int(server.requests().size());
    awaitTask(
        downloadToFile(network, server.url(QStringLiteral("/dist/release.tar.xz"), relay.port()), download, size));
    download.seek(0);
    if (download.readAll() != release)
        qFatal("the resumed download is not the release");
    qint64 httpBytes = 0;
    for (int waited = 0; server.requests().size() < before + 2 && waited < 5000; waited += 10)
        QThread::msleep(10);
    QByteArray resumedFrom;
    for (const TlsWebServer::Request &request : server.requests().mid(before)) {
        httpBytes += request.bytesSent;
        if (!request.range.isEmpty())
            resumedFrom = request.range;
    }
    std::printf("\nA 25 MiB release, its connection dropped at 80%% and resumed\n");
    std::printf("  resumed with %s\n", resumedFrom.isEmpty() ? "no range" : resumedFrom.constData());
    std::printf(
        "  HTTP bytes sent: %lld (%.3fx its size)\n", static_cast<long long>(httpBytes), double(httpBytes) / size);
    std::printf("  TCP bytes to the client: %lld (%.3fx its size)\n", static_cast<long long>(relay.bytesRelayed()),
        double(relay.bytesRelayed()) / size);
    std::printf("  without resuming it would be at least %.3fx (80%% lost, then the whole again)\n", 1.8);
    return 0;
}
