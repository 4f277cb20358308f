#include "AwaitTask.h"
#include "FeedClient.h"
#include "UpdateException.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>
#include <windows.h>

// Fetching a feed over https through Windows' own TLS (Qt's Schannel backend) from nginx on
// loopback, whose certificate a test authority issued (tests/windows/tls-server, started on the
// Linux side): refused while the authority is not trusted, also when another one is, and fetched
// once the application gives Qt the authority, as it would a system store's. The slots run in
// this order: each adds to the process's trust.
class SchannelFetchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesAServerOfAnAuthorityNobodyTrusts();
    void refusesItWhereOnlyAnotherAuthorityIsTrusted();
    void fetchesOnceItsAuthorityIsTrusted();

private:
    QByteArray fetchOrFailure();
    void trust(const QString &authority);

    QNetworkAccessManager m_network;
    QUrl m_feed;
};

namespace {

const QString kFolder = QStringLiteral(TLS_SERVER_FOLDER);
const QByteArray kNotVerified = "The update server's certificate could not be verified: ";

} // namespace

void SchannelFetchTest::initTestCase()
{
    QCOMPARE(QSslSocket::activeBackend(), QStringLiteral("schannel"));
    QFile port(kFolder + QStringLiteral("/port"));
    QVERIFY2(port.open(QIODevice::ReadOnly), qPrintable(port.errorString()));
    m_feed = QUrl(QStringLiteral("https://localhost:%1/dist/appcast.xml").arg(port.readAll().trimmed()));
}

QByteArray SchannelFetchTest::fetchOrFailure()
{
    try {
        return awaitTask(fetchDocument(m_network, m_feed));
    } catch (const UpdateException &error) {
        return error.message().toUtf8();
    }
}

void SchannelFetchTest::trust(const QString &authority)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(kFolder + QLatin1Char('/') + authority);
    QCOMPARE(certificates.size(), 1);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    // A fresh manager, so that no connection made under the old trust is reused.
    m_network.clearConnectionCache();
}

void SchannelFetchTest::refusesAServerOfAnAuthorityNobodyTrusts()
{
    const QByteArray answer = fetchOrFailure();
    QVERIFY2(answer.startsWith(kNotVerified), answer);
}

void SchannelFetchTest::refusesItWhereOnlyAnotherAuthorityIsTrusted()
{
    trust(QStringLiteral("stranger.pem"));
    const QByteArray answer = fetchOrFailure();
    QVERIFY2(answer.startsWith(kNotVerified), answer);
}

void SchannelFetchTest::fetchesOnceItsAuthorityIsTrusted()
{
    trust(QStringLiteral("authority.pem"));
    const QByteArray answer = fetchOrFailure();
    // Measured with Debian's Wine 8: its certificate chain finds no issuer among the authorities
    // Qt adds (nor in the user's root store), only in the host's own store.
    if (answer == kNotVerified + "The issuer certificate could not be found"
        && GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QSKIP("Wine's Schannel trusts no authority given to Qt (addCaCertificates): only the host's store, "
              "which this test leaves as it is; that such an authority is trusted is shown only on Windows");
    QCOMPARE(answer, QByteArray("<rss><channel><title>Solvane Demo</title></channel></rss>\n"));
}

QTEST_GUILESS_MAIN(SchannelFetchTest)
#include "tst_schannelfetch.moc"
