#include "AwaitTask.h"
#include "CuttingRelay.h"
#include "FeedClient.h"
#include "LoopbackHttpServer.h"
#include "TlsWebServer.h"
#include "UpdateException.h"

#include <optional>
#include <QDir>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using namespace std::chrono_literals;

// Fetching the feed from a real server on loopback that misbehaves in each of the ways the
// client must bound.
class FeedClientTest : public QObject
{
    Q_OBJECT

private slots:
    void fetchesTheBody();
    void followsUpToFiveRedirects();
    void fails_data();
    void fails();
    void refusedConnectionSaysSo();
    void plainHttpGoesOnlyToLoopback_data();
    void plainHttpGoesOnlyToLoopback();
    // Qt Test runs this before the first test whatever its place in the list, and runs none of the
    // tests if it fails.
    void initTestCase();
    void tlsFaultsEndInAClearMessage_data();
    void tlsFaultsEndInAClearMessage();
    void asksOnlyForAChangedDocument();
    void resumesADroppedDownload_data();
    void resumesADroppedDownload();

private:
    QNetworkAccessManager m_network;
    // Made where the host's openssl and nginx can be driven (see hostServersRun()).
    std::optional<TestAuthority> m_authority; // trusted by this process, as a system's store would
    std::optional<TestAuthority> m_stranger; // trusted by nobody
    QTemporaryDir m_root; // what nginx serves
};

namespace {
// Under Wine a Linux program started with QProcess runs, but QProcess sees neither its output
// (through a pipe or a file) nor its end (measured with Debian's Wine 8: waitForFinished returns
// false at once, with "Unknown error"), so a Windows test cannot drive openssl, gzip or nginx.
constexpr const char *kHostServersUnderWine
    = "Under Wine no Linux program (openssl, gzip, nginx) can be driven from the test's process: "
      "QProcess sees neither its output nor its end";

bool hostServersRun()
{
#if defined(Q_OS_WIN)
    return false;
#else
    return true;
#endif
}

// `size` zero bytes as gzip makes them, the form of a body sent with "Content-Encoding: gzip": a
// thousandth of the size it expands to.
QByteArray gzipOfZeros(qint64 size)
{
    QProcess gzip;
    // The pipeline's exit code is that of gzip, its last command, so this is what the check below
    // sees.
    gzip.start(QStringLiteral("sh"), { "-c", QStringLiteral("head -c %1 /dev/zero | gzip -9").arg(size) });
    // Compressing 256 MiB can take a while, hence two minutes instead of the default 30 seconds. A
    // function that returns a value cannot use QVERIFY, which contains a bare return, so a failure
    // ends the whole run.
    if (!gzip.waitForFinished(120000) || gzip.exitCode() != 0)
        qFatal("gzip failed: %s", gzip.readAllStandardError().constData());
    return gzip.readAllStandardOutput();
}
} // namespace

void FeedClientTest::fetchesTheBody()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/dist/appcast.xml"), { .body = "<rss/>" });
    QCOMPARE(
        awaitTask(fetchDocument(m_network, server.url(QStringLiteral("/dist/appcast.xml")))), QByteArray("<rss/>"));
}

void FeedClientTest::followsUpToFiveRedirects()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/5"), { .body = "done" });
    for (int i = 0; i < 5; ++i)
        server.redirect(QStringLiteral("/%1").arg(i), server.url(QStringLiteral("/%1").arg(i + 1)));
    try {
        QCOMPARE(awaitTask(fetchDocument(m_network, server.url(QStringLiteral("/0")))), QByteArray("done"));
    } catch (const UpdateException &e) {
        QFAIL(qPrintable(e.message()));
    }
    // Each address once, in order (Qt may send a request again on a new connection when the
    // server closed the old one first, so repeats are not counted).
    QStringList asked = server.requests();
    asked.removeDuplicates();
    QCOMPARE(asked, (QStringList { "/0", "/1", "/2", "/3", "/4", "/5" }));
}

// Each row names a branch in fails() and a fragment of the message it must produce. The fragment
// is matched with contains(), so it can leave out variable parts such as the address.
void FeedClientTest::fails_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    QTest::newRow("404") << "404"
                         << "The update server answered 404 Not Found for";
    QTest::newRow("500") << "500"
                         << "The update server answered 500 Internal Server Error";
    QTest::newRow("10 MiB body") << "huge"
                                 << "more than 4 MiB";
    QTest::newRow("a gzip bomb: 256 KiB that expand to 256 MiB")
        << "bomb"
        << "The update server sent a compressed answer that could not be unpacked within the limit of 4 MiB (it "
           "expands too far, or is damaged); it was refused";
    QTest::newRow("six redirects") << "redirects"
                                   << "redirected too many times";
    QTest::newRow("redirect to plain http elsewhere") << "offsite"
                                                      << "plain http is only allowed to this computer's loopback";
    QTest::newRow("stall past the bound") << "stall"
                                          << "stopped sending for more than";
    QTest::newRow("slower than the total bound") << "slow"
                                                 << "took longer than";
    QTest::newRow("cut off mid-body") << "cut"
                                      << "closed the connection before the answer was complete";
    QTest::newRow("user info in the address") << "userinfo"
                                              << "must not carry a user name";
    QTest::newRow("ftp") << "ftp"
                         << "must use https, not ftp";
}

void FeedClientTest::fails()
{
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    LoopbackHttpServer server;
    const QString path = QStringLiteral("/dist/appcast.xml");
    QUrl url = server.url(path);
    FetchLimits limits;
    limits.stall = 400ms;
    limits.total = 3000ms;
    const QByteArray feed(2000, 'x');
    if (setup == u"404") {
        url = server.url(QStringLiteral("/missing"));
    } else if (setup == u"500") {
        server.serve(path, { .status = 500, .body = "oops" });
    } else if (setup == u"huge") {
        server.serve(path, { .body = QByteArray(10 * 1024 * 1024, 'x') });
    } else if (setup == u"bomb") {
        if (!hostServersRun())
            QSKIP(kHostServersUnderWine);
        server.serve(path, { .body = gzipOfZeros(256 * 1024 * 1024), .headers = { { "Content-Encoding", "gzip" } } });
    } else if (setup == u"redirects") {
        for (int i = 0; i < 6; ++i)
            server.redirect(QStringLiteral("/%1").arg(i), server.url(QStringLiteral("/%1").arg(i + 1)));
        server.serve(QStringLiteral("/6"), { .body = "too far" });
        url = server.url(QStringLiteral("/0"));
    } else if (setup == u"offsite") {
        server.redirect(path, QUrl(QStringLiteral("http://updates.example.org/dist/appcast.xml")));
    } else if (setup == u"stall") {
        server.serve(path, { .body = feed, .stallAfter = 100 });
    } else if (setup == u"slow") {
        limits.total = 300ms;
        limits.stall = 5000ms;
        server.serve(path, { .body = feed, .delayMs = 2000 });
    } else if (setup == u"cut") {
        server.serve(path, { .body = feed, .cutAfter = 100 });
    } else if (setup == u"userinfo") {
        url.setUserInfo(QStringLiteral("me:secret"));
    } else if (setup == u"ftp") {
        url = QUrl(QStringLiteral("ftp://127.0.0.1/dist/appcast.xml"));
    }
    try {
        const QByteArray body = awaitTask(fetchDocument(m_network, url, limits));
        QFAIL(qPrintable(QStringLiteral("fetched %1 bytes").arg(body.size())));
    } catch (const UpdateException &error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
}

void FeedClientTest::refusedConnectionSaysSo()
{
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    try {
        awaitTask(
            fetchDocument(m_network, QUrl(QStringLiteral("http://127.0.0.1:%1/dist/appcast.xml").arg(closedPort))));
        QFAIL("fetched from a closed port");
    } catch (const UpdateException &error) {
        QCOMPARE(error.message(), QStringLiteral("Could not reach the update server: connection refused"));
    }
}

namespace {
// Set for the child process that runHostsRow-style reruns start. Only whether it is set is tested:
// it tells the child that it already has the private hosts file, without which it would start yet
// another child.
const char privateHostsVariable[] = "SOLVANE_TEST_PRIVATE_HOSTS";

// Runs one row of this test again in private namespaces (user, mount, network) where /etc/hosts
// also holds `hostsLines`. A name then resolves as the row needs without touching the machine's
// own files, and a network of nothing but its own loopback lets nothing leave the machine,
// whatever the code under test tries.
void runRowWithPrivateHosts(const QByteArray &hostsLines)
{
    // Tries the same namespaces with a command that does nothing. Where the system forbids them,
    // the row is skipped instead of failing. QSKIP and QVERIFY leave only this function, so the
    // caller has to return right after it.
    QProcess probe;
    probe.start(QStringLiteral("unshare"), { "--user", "--map-root-user", "--mount", "--net", "true" });
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("private namespaces are not available here: %1")
                             .arg(QString::fromLocal8Bit(probe.readAllStandardError()))));
    QTemporaryDir folder;
    QFile hosts(folder.filePath(QStringLiteral("hosts")));
    QFile machineHosts(QStringLiteral("/etc/hosts"));
    QVERIFY(hosts.open(QIODevice::WriteOnly) && machineHosts.open(QIODevice::ReadOnly));
    // The machine's own entries stay, so localhost resolves as before. The newline in between
    // keeps the first added line separate if the machine's file does not end in one.
    hosts.write(machineHosts.readAll() + '\n' + hostsLines + '\n');
    // Closing flushes the content, which the child reads through the file's path.
    hosts.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(privateHostsVariable), hosts.fileName());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The arguments after the script become $0, the hosts file, and $@, this executable with
    // "function:row" to select the single row. A new network namespace starts with lo down, so it
    // is brought up first. The bind mount covers /etc/hosts only within the private mount
    // namespace, and exec makes the test's exit code that of the child.
    child.start(QStringLiteral("unshare"),
        { "--user", "--map-root-user", "--mount", "--net", "--", "sh", "-c",
            R"(ip link set lo up && mount --bind "$0" /etc/hosts && exec "$@")", hosts.fileName(),
            QCoreApplication::applicationFilePath(),
            QStringLiteral("%1:%2").arg(
                QString::fromLatin1(QTest::currentTestFunction()), QString::fromLatin1(QTest::currentDataTag())) });
    QVERIFY(child.waitForFinished(120000));
    // A failing row gives the child a non-zero exit code; its merged output then becomes the
    // message here, so the original failure can be read in the parent's log.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
}
} // namespace

// Plain http reaches only this computer's loopback: a name is resolved right before the request
// and every address it resolves to must be loopback, since a resolver configured with only
// "files dns" hands even a name under .localhost to a DNS server that may point it anywhere.
void FeedClientTest::plainHttpGoesOnlyToLoopback_data()
{
    QTest::addColumn<QString>("host"); // as written in the address
    QTest::addColumn<QByteArray>("privateHosts"); // lines added to /etc/hosts for the row; empty: none
    QTest::addColumn<QString>("expected"); // empty: fetched
    QTest::newRow("localhost, from /etc/hosts") << "localhost" << QByteArray() << "";
    QTest::newRow("127.0.0.1") << "127.0.0.1" << QByteArray() << "";
    QTest::newRow("[::1]") << "::1" << QByteArray() << "";
    // The server listens on IPv4 alone, so the client must get past ::1, where nothing answers, to
    // the second address.
    QTest::newRow("a name on ::1 and 127.0.0.1, served on 127.0.0.1 only")
        << "both.localhost" << QByteArray("::1 both.localhost\n127.0.0.1 both.localhost") << "";
    QTest::newRow("a name under .localhost that resolves elsewhere")
        << "feed.localhost" << QByteArray("198.51.100.7 feed.localhost")
        << "The update address http://feed.localhost:%1/dist/appcast.xml is refused: feed.localhost resolves to "
           "198.51.100.7, not to this computer's loopback address, so plain http to it is refused; use https";
    // One address outside loopback is enough for refusal, even though the other one would have
    // worked.
    QTest::newRow("a name on loopback and elsewhere at once")
        << "mixed.localhost" << QByteArray("127.0.0.1 mixed.localhost\n198.51.100.7 mixed.localhost")
        << "The update address http://mixed.localhost:%1/dist/appcast.xml is refused: mixed.localhost resolves to "
           "198.51.100.7, not to this computer's loopback address, so plain http to it is refused; use https";
}

void FeedClientTest::plainHttpGoesOnlyToLoopback()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, privateHosts);
    QFETCH(QString, expected);
    if (!privateHosts.isEmpty() && !qEnvironmentVariableIsSet(privateHostsVariable)) {
        runRowWithPrivateHosts(privateHosts);
        return;
    }
    const QHostAddress loopback = host == u"::1" ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost;
    if (QTcpServer probe; !probe.listen(loopback))
        QSKIP(qPrintable(QStringLiteral("this machine has no %1 to listen on").arg(loopback.toString())));
    LoopbackHttpServer server(loopback);
    server.serve(QStringLiteral("/dist/appcast.xml"), { .body = "<rss/>" });
    QUrl url = server.url(QStringLiteral("/dist/appcast.xml"));
    url.setHost(host);
    try {
        QCOMPARE(awaitTask(fetchDocument(m_network, url)), QByteArray("<rss/>"));
        QVERIFY2(expected.isEmpty(), "fetched where it should have been refused");
        // The server hears the name it was asked by, whichever address was connected to.
        QCOMPARE(server.hosts(), QList<QByteArray> { url.authority().toLatin1() });
    } catch (const UpdateException &error) {
        QVERIFY2(!expected.isEmpty(), qPrintable(error.message()));
        QCOMPARE(error.message(), expected.arg(url.port()));
        QCOMPARE(server.requests(), QStringList());
    }
}

void FeedClientTest::initTestCase()
{
    if (hostServersRun()) {
        m_authority.emplace();
        m_stranger.emplace();
        m_authority->trustInThisProcess();
    }
    QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("dist"))));
    QVERIFY(QDir().mkpath(m_root.filePath(QStringLiteral("cdn"))));
    QFile feed(m_root.filePath(QStringLiteral("dist/appcast.xml")));
    QVERIFY(feed.open(QIODevice::WriteOnly));
    feed.write("<rss/>");
}

namespace {
// Replaces the file's whole content. Without a valid `modified` the time is left to the file
// system. A failed check returns from this helper only, and the calling test goes on with its next
// line.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &modified = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Incompressible, so that gzip changes nothing and each byte on the wire is one of the file.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}
} // namespace

// The expected texts are compared in full, including the part that Qt supplies for the certificate
// error. An empty fault means a valid certificate from the trusted authority, so those two rows
// test redirects alone.
void FeedClientTest::tlsFaultsEndInAClearMessage_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // empty: fetched
    QTest::newRow("an authority the machine does not trust")
        << "stranger"
        << "/dist/appcast.xml"
        << "The update server's certificate could not be verified: The issuer certificate of a locally looked up "
           "certificate could not be found";
    QTest::newRow("a certificate for another host name")
        << "other host"
        << "/dist/appcast.xml"
        << "The update server's certificate could not be verified: The host name did not match any of the valid "
           "hosts for this certificate";
    QTest::newRow("an expired certificate") << "expired"
                                            << "/dist/appcast.xml"
                                            << "The update server's certificate could not be verified: The "
                                               "certificate has expired";
    QTest::newRow("an https feed that redirects to http")
        << ""
        << "/dist/to-http.xml"
        << "The update server redirected to an address that is not secure";
    QTest::newRow("a release whose https address redirects to another https host (a CDN)") << ""
                                                                                           << "/dist/release.bin"
                                                                                           << "";
}

void FeedClientTest::tlsFaultsEndInAClearMessage()
{
    if (!hostServersRun())
        QSKIP(kHostServersUnderWine);
    QFETCH(QString, fault);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    writeFile(m_root.filePath(QStringLiteral("cdn/release.bin")), "the release");
    // Where the refused redirect points: a plain http server that must never be asked.
    LoopbackHttpServer plain;
    plain.serve(QStringLiteral("/dist/appcast.xml"), { .body = "<rss/>" });
    plain.serve(QStringLiteral("/after"), { .body = "<rss/>" });
    TlsWebServer server({ m_root.path(), fault == u"stranger" ? &*m_stranger : &*m_authority,
        fault == u"other host"    ? TestAuthority::Certificate::ForAnotherHost
            : fault == u"expired" ? TestAuthority::Certificate::Expired
                                  : TestAuthority::Certificate::ForThisMachine,
        "location = /dist/to-http.xml { return 301 " + plain.url(QStringLiteral("/dist/appcast.xml")).toEncoded()
            + "; }\n"
              "location = /dist/release.bin { return 302 https://127.0.0.1:$server_port/cdn/release.bin; }\n" });
    QTemporaryFile download;
    QVERIFY(download.open());
    try {
        awaitTask(downloadToFile(m_network, server.url(path), download, 0));
        QVERIFY2(expected.isEmpty(), "fetched where it should have been refused");
        download.seek(0);
        QCOMPARE(download.readAll(), QByteArray("the release"));
    } catch (const UpdateException &error) {
        QVERIFY2(!expected.isEmpty(), qPrintable(error.message()));
        QCOMPARE(error.message(), expected);
        QCOMPARE(download.size(), 0);
    }
    // A request the client sent before it gave up would reach the server before one asked for now.
    awaitTask(fetchDocument(m_network, plain.url(QStringLiteral("/after"))));
    QCOMPARE(plain.requests(), QStringList { "/after" });
}

// The last copy's validators go with the next request; an unchanged feed then costs a "304 Not
// Modified" instead of its bytes, and a feed is sent gzip-compressed where the server offers it.
void FeedClientTest::asksOnlyForAChangedDocument()
{
    if (!hostServersRun())
        QSKIP(kHostServersUnderWine);
    QByteArray feed = "<?xml version=\"1.0\"?><rss><channel>";
    for (int i = 0; i < 10; ++i)
        feed += "<item><title>Version 1." + QByteArray::number(i)
            + "</title><description>Much the same text, "
              "again and again, as release notes are.</description></item>";
    feed += "</channel></rss>";
    const QString path = m_root.filePath(QStringLiteral("dist/feed.xml"));
    writeFile(path, feed, QDateTime::currentDateTimeUtc().addSecs(-60));
    TlsWebServer server({ m_root.path(), &*m_authority });
    const QUrl url = server.url(QStringLiteral("/dist/feed.xml"));

    const DocumentAnswer first = awaitTask(fetchDocumentUnlessUnchanged(m_network, url, {}));
    QCOMPARE(first.body, feed);
    QVERIFY(!first.notModified);
    QVERIFY(!first.validators.etag.isEmpty() && !first.validators.lastModified.isEmpty());
    const DocumentAnswer again = awaitTask(fetchDocumentUnlessUnchanged(m_network, url, first.validators));
    QVERIFY(again.notModified);
    QVERIFY(again.body.isEmpty());

    writeFile(path, feed + "<!-- a new release -->", QDateTime::currentDateTimeUtc());
    const DocumentAnswer changed = awaitTask(fetchDocumentUnlessUnchanged(m_network, url, first.validators));
    QVERIFY(!changed.notModified);
    QCOMPARE(changed.body, feed + "<!-- a new release -->");
    QVERIFY(changed.validators != first.validators);

    // nginx logs a request once its answer is sent, which may be after the client has it.
    QTRY_COMPARE(server.requests().size(), 3);
    const QList<TlsWebServer::Request> requests = server.requests();
    QCOMPARE(requests[0].ifNoneMatch, QByteArray());
    QVERIFY2(requests[0].acceptEncoding.contains("gzip"), requests[0].acceptEncoding);
    QVERIFY2(requests[0].bytesSent < feed.size(), "the feed was not sent compressed");
    QCOMPARE(requests[1].status, 304);
    QCOMPARE(requests[1].ifNoneMatch, first.validators.etag);
    QCOMPARE(requests[2].status, 200);
}

// A row with one drop needs two requests. In the last row four drops of about 10 percent each
// leave more than half of the file outstanding, and the first request plus three resumptions use
// up all the attempts, hence four statuses.
void FeedClientTest::resumesADroppedDownload_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("cutPercent"); // of the file, at each drop
    QTest::addColumn<int>("drops");
    QTest::addColumn<QList<int>>("statuses"); // as nginx logged them
    QTest::addColumn<QString>("expected"); // empty: the whole file arrives
    QTest::newRow("resumed where it stopped") << "ranges" << 80 << 1 << QList<int> { 200, 206 } << "";
    QTest::newRow("a server that ignores ranges: from the start")
        << "no ranges" << 80 << 1 << QList<int> { 200, 200 } << "";
    QTest::newRow("a file changed meanwhile: from the start") << "changes" << 80 << 1 << QList<int> { 200, 200 } << "";
    QTest::newRow("dropped again and again: given up after three resumptions")
        << "ranges" << 10 << 4 << QList<int> { 200, 206, 206, 206 }
        << "The update server closed the connection before the answer was complete";
}

void FeedClientTest::resumesADroppedDownload()
{
    if (!hostServersRun())
        QSKIP(kHostServersUnderWine);
    QFETCH(QString, server);
    QFETCH(int, cutPercent);
    QFETCH(int, drops);
    QFETCH(QList<int>, statuses);
    QFETCH(QString, expected);
    const QString path = m_root.filePath(QStringLiteral("dist/release.tar.xz"));
    const QByteArray release = randomBytes(2 * 1024 * 1024);
    QByteArray changed = release;
    changed[0] = char(changed[0] ^ 0xff);
    writeFile(path, release, QDateTime::currentDateTimeUtc().addSecs(-60));
    TlsWebServer web({ m_root.path(), &*m_authority, TestAuthority::Certificate::ForThisMachine,
        server == u"no ranges" ? "max_ranges 0;" : "" });
    CuttingRelay relay(web.port(), release.size() * cutPercent / 100, drops);
    int cuts = 0;
    relay.onCut = [&] {
        if (server == u"changes")
            writeFile(path, changed, QDateTime::currentDateTimeUtc());
        ++cuts;
    };
    FetchLimits limits = downloadFetchLimits();
    limits.firstResumePause = 50ms;
    QTemporaryFile download;
    QVERIFY(download.open());
    qint64 lastReceived = 0;
    bool progressFits = true;
    const std::function<void(qint64, qint64)> progress = [&](qint64 received, qint64 total) {
        progressFits = progressFits && total == release.size() && received <= total;
        lastReceived = received;
    };
    // What a hash of the file hears as it is stored: each piece where the last one ended, or at 0
    // where the file starts again.
    QByteArray heard;
    bool piecesFollowOn = true;
    const std::function<void(qint64, const QByteArray &)> stored = [&](qint64 at, const QByteArray &piece) {
        if (at == 0)
            heard.clear();
        piecesFollowOn = piecesFollowOn && at == heard.size();
        heard += piece;
    };
    try {
        awaitTask(downloadToFile(m_network, web.url(QStringLiteral("/dist/release.tar.xz"), relay.port()), download,
            release.size(), progress, {}, limits, stored));
        QVERIFY2(expected.isEmpty(), "the download should have been given up");
        download.seek(0);
        const QByteArray arrived = download.readAll();
        QVERIFY2(arrived == (server == u"changes" ? changed : release), "the file arrived mixed or damaged");
        QCOMPARE(lastReceived, release.size());
        QVERIFY2(piecesFollowOn, "a stored piece did not start where the file stood");
        QVERIFY2(heard == arrived, "what was stored was not heard once, in order");
    } catch (const UpdateException &error) {
        QVERIFY2(!expected.isEmpty(), qPrintable(error.message()));
        QCOMPARE(error.message(), expected);
    }
    QVERIFY(progressFits);
    QCOMPARE(cuts, drops);
    QTRY_COMPARE(web.requests().size(), statuses.size());
    QList<int> logged;
    QList<QByteArray> ranges;
    for (const TlsWebServer::Request &request : web.requests()) {
        logged.append(request.status);
        ranges.append(request.range);
    }
    // nginx logs a dropped answer with the status it began with.
    QCOMPARE(logged, statuses);
    QCOMPARE(ranges.first(), QByteArray());
    for (const QByteArray &range : ranges.mid(1)) {
        if (server == u"ranges")
            QVERIFY2(range.startsWith("bytes=") && !range.startsWith("bytes=0-"), range);
    }
}

// Creates a QCoreApplication without a GUI, which provides the event loop for the network code and
// the executable's path that the rerun in private namespaces needs.
QTEST_GUILESS_MAIN(FeedClientTest)
#include "tst_feedclient.moc"
