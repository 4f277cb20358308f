/*
 * Runs fetchDocument against a loopback HTTP server and checks both the bodies it returns and the
 * wording of the UpdateError it throws. Each test sets up its own server, so paths and recorded
 * requests do not leak between cases, while the network access manager is shared by all of them.
 * The failure cases are table driven: a row names a setup, and the test function turns that name
 * into a server behaviour, an address or a set of limits before it fetches.
 */
#include "AwaitTask.h"
#include "FeedClient.h"
#include "LoopbackHttpServer.h"
#include "UpdateError.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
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

private:
    QNetworkAccessManager m_network;
};

void FeedClientTest::fetchesTheBody()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/dist/appcast.xml"), { .body = "<rss/>" });
    QCOMPARE(
        awaitTask(fetchDocument(m_network, server.url(QStringLiteral("/dist/appcast.xml")))), QByteArray("<rss/>"));
}

// Builds the chain /0 to /5, which takes exactly five redirects and so sits right at the permitted
// number; the "six redirects" row below covers one more.
void FeedClientTest::followsUpToFiveRedirects()
{
    LoopbackHttpServer server;
    server.serve(QStringLiteral("/5"), { .body = "done" });
    for (int i = 0; i < 5; ++i)
        server.redirect(QStringLiteral("/%1").arg(i), server.url(QStringLiteral("/%1").arg(i + 1)));
    try {
        QCOMPARE(awaitTask(fetchDocument(m_network, server.url(QStringLiteral("/0")))), QByteArray("done"));
    } catch (const UpdateError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // Each address once, in order (Qt may send a request again on a new connection when the
    // server closed the old one first, so repeats are not counted).
    QStringList asked = server.requests();
    asked.removeDuplicates();
    QCOMPARE(asked, (QStringList { "/0", "/1", "/2", "/3", "/4", "/5" }));
}

// The first column selects a branch in fails(), so a new row needs a matching branch there; an
// unknown name would fetch an address that nothing serves. The second column is a fragment of the
// error message, not the whole text.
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
    QTest::newRow("six redirects") << "redirects"
                                   << "redirected too many times";
    QTest::newRow("redirect to plain http elsewhere") << "offsite"
                                                      << "plain http is only allowed to this computer";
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
    // The stall bound is far below the total one, so a stalled transfer runs into the stall bound
    // first and gives the message its row expects. The "slow" case turns this relation round.
    FetchLimits limits;
    limits.stall = 400ms;
    limits.total = 3000ms;
    // Well over the 100 given to stallAfter and cutAfter below, so both cases break off with most
    // of the body still outstanding.
    const QByteArray feed(2000, 'x');
    if (setup == u"404") {
        url = server.url(QStringLiteral("/missing"));
    } else if (setup == u"500") {
        server.serve(path, { .status = 500, .body = "oops" });
    } else if (setup == u"huge") {
        server.serve(path, { .body = QByteArray(10 * 1024 * 1024, 'x') });
    } else if (setup == u"redirects") {
        // Six redirects lead from /0 to /6, and /6 does answer, so only the number of redirects
        // can make this fetch fail.
        for (int i = 0; i < 6; ++i)
            server.redirect(QStringLiteral("/%1").arg(i), server.url(QStringLiteral("/%1").arg(i + 1)));
        server.serve(QStringLiteral("/6"), { .body = "too far" });
        url = server.url(QStringLiteral("/0"));
    } else if (setup == u"offsite") {
        // The first request goes to loopback and is allowed; it is the redirect target, plain http
        // on another host, that has to be refused.
        server.redirect(path, QUrl(QStringLiteral("http://updates.example.org/dist/appcast.xml")));
    } else if (setup == u"stall") {
        server.serve(path, { .body = feed, .stallAfter = 100 });
    } else if (setup == u"slow") {
        // The server's delay of 2000 ms lies between the two bounds: it exceeds the total of 300
        // ms but stays under the stall bound of 5000 ms, so only the total can trip.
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
    // Success is the failure here: a fetch that returns reports its size, which shows whether a
    // bound was missed or the setup had no effect.
    try {
        const QByteArray body = awaitTask(fetchDocument(m_network, url, limits));
        QFAIL(qPrintable(QStringLiteral("fetched %1 bytes").arg(body.size())));
    } catch (const UpdateError &error) {
        QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
    }
}

void FeedClientTest::refusedConnectionSaysSo()
{
    // Listening on port 0 makes the system pick a free port. The probe closes at the end of the
    // inner block, so nothing of this test listens there when the fetch starts.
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
    } catch (const UpdateError &error) {
        // Compares the whole message, unlike fails(), so any change to its wording has to be made
        // here as well.
        QCOMPARE(error.message(), QStringLiteral("Could not reach the update server: connection refused"));
    }
}

QTEST_GUILESS_MAIN(FeedClientTest)
#include "tst_feedclient.moc"
