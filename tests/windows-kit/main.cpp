// Checks a Windows kit from the inside: a Qt Quick window in the Controls style named on the command line
// draws a frame, Qt Network fetches from a server of its own on loopback through a QCoro coroutine, Qt's
// TLS backend is Schannel, and libsodium and libarchive (with zlib, lzma and zstd) load. Prints one line
// per check and exits 1 if one failed.
#include <archive.h>
#include <cstdio>
#include <memory>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <sodium.h>

namespace {

bool anyFailed = false;

void report(bool passed, const QString &what)
{
    std::printf("%s %s\n", passed ? "ok" : "FAILED", qPrintable(what));
    std::fflush(stdout);
    anyFailed = anyFailed || !passed;
}

// Answers each request with the body "kit".
void serveOnLoopback(QTcpServer &server)
{
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *client = server.nextPendingConnection()) {
            QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
                if (!client->readAll().contains("\r\n\r\n"))
                    return;
                client->write("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nkit");
                client->disconnectFromHost();
            });
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    });
    report(server.listen(QHostAddress::LocalHost), QStringLiteral("a server listens on loopback"));
}

QCoro::Task<> fetchAndQuit(QNetworkAccessManager &network, const QTcpServer &server)
{
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/kit").arg(server.serverPort()));
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    co_await reply.get();
    const QByteArray body = reply->readAll();
    report(reply->error() == QNetworkReply::NoError && body == "kit",
        QStringLiteral("Qt Network and QCoro fetched %1: '%2'%3")
            .arg(url.toString(), QString::fromLatin1(body),
                reply->error() == QNetworkReply::NoError ? QString() : QLatin1Char(' ') + reply->errorString()));
    QCoreApplication::exit(anyFailed ? 1 : 0);
}

void checkLibraries()
{
    report(QSslSocket::activeBackend() == QStringLiteral("schannel") && QSslSocket::supportsSsl(),
        QStringLiteral("TLS backend %1").arg(QSslSocket::activeBackend()));

    unsigned char digest[crypto_hash_sha256_BYTES];
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    const bool sodiumReady = sodium_init() >= 0;
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>("abc"), 3);
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    report(sodiumReady && qstrcmp(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") == 0,
        QStringLiteral("libsodium %1 hashes SHA-256").arg(QString::fromLatin1(sodium_version_string())));

    report(archive_zlib_version() && archive_liblzma_version() && archive_libzstd_version(),
        QString::fromLatin1(archive_version_details()));
}

} // namespace

int main(int argc, char *argv[])
{
    const QString style = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Basic");
    QQuickStyle::setStyle(style);
    QGuiApplication app(argc, argv);

    checkLibraries();
    QTcpServer server;
    serveOnLoopback(server);
    QNetworkAccessManager network;

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/KitCheck/Main.qml")));
    auto *window
        = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    report(window != nullptr, QStringLiteral("the QML window loaded in the style %1").arg(QQuickStyle::name()));
    if (!window)
        return 1;

    std::unique_ptr<QCoro::Task<>> fetch;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            report(true,
                QStringLiteral("the window drew a frame with %1")
                    .arg(window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL
                            ? QStringLiteral("OpenGL")
                            : QStringLiteral("another graphics API")));
            fetch = std::make_unique<QCoro::Task<>>(fetchAndQuit(network, server));
        },
        Qt::SingleShotConnection);
    // Gives up on a run that hangs, so that a check never blocks its caller.
    QTimer::singleShot(std::chrono::minutes(2), &app, [] {
        report(false, QStringLiteral("the checks did not finish within two minutes"));
        QCoreApplication::exit(1);
    });
    return app.exec();
}
