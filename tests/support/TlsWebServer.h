#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// A certificate authority of the test's own, made with openssl: it issues the web server's
// certificates, and the test trusts it as a machine trusts a real one (its own TLS defaults, or a
// system's certificate store).
class TestAuthority
{
public:
    enum class Certificate { ForThisMachine, ForAnotherHost, Expired };
    struct Issued
    {
        QString key;
        QString certificate;
    };

    TestAuthority();
    QString certificatePath() const;
    QList<QSslCertificate> certificates() const;
    // A server certificate for localhost and 127.0.0.1 (or another host, or one expired in 2020).
    Issued issue(Certificate kind) const;
    // Adds the authority to this process's default TLS configuration, as a system store would.
    void trustInThisProcess() const;

private:
    QTemporaryDir m_folder;
};

// nginx (Debian's nginx-light) serving a folder over https on 127.0.0.1, with a certificate that
// `authority` issued. It logs each request's bytes on the wire. It stops with this object, or by
// itself after ten minutes.
class TlsWebServer
{
public:
    struct Options
    {
        QString root;
        const TestAuthority *authority = nullptr;
        TestAuthority::Certificate certificate = TestAuthority::Certificate::ForThisMachine;
        // nginx directives added to the server block ($server_port names its port).
        QByteArray serverConfig = {};
    };
    struct Request
    {
        QString path;
        int status = 0;
        qint64 bytesSent = 0; // status line, headers and body, as sent
        QByteArray range;
        QByteArray ifNoneMatch;
        QByteArray acceptEncoding;
    };

    explicit TlsWebServer(Options options);
    ~TlsWebServer();
    TlsWebServer(const TlsWebServer &) = delete;
    TlsWebServer &operator=(const TlsWebServer &) = delete;

    quint16 port() const { return m_port; }
    // https://localhost:PORT/path
    QUrl url(const QString &path, quint16 port = 0) const;
    // The requests served so far, in order.
    QList<Request> requests() const;

private:
    QTemporaryDir m_folder;
    QProcess m_nginx;
    quint16 m_port = 0;
};
