#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP/1.1 server on a loopback address (127.0.0.1 unless told) for tests: each path
// answers as it is told, late, cut off, stalled or redirected. Every connection ends with the server.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body = {};
        QByteArray contentType = "application/xml";
        QList<QPair<QByteArray, QByteArray>> headers = {};
        int delayMs = 0; // wait before answering
        qint64 stallAfter = -1; // send this many body bytes, then nothing more
        qint64 cutAfter = -1; // send this many body bytes, then close the connection
        int trickleMs = 0; // send the body one byte at a time, one every this many ms
    };

    explicit LoopbackHttpServer(const QHostAddress &address = QHostAddress::LocalHost);
    ~LoopbackHttpServer() override;

    QUrl url(const QString &path) const;
    void serve(const QString &path, Response response);
    void redirect(const QString &from, const QUrl &to, int status = 302);
    // The paths asked for, in order.
    QStringList requests() const { return m_requests; }
    // The Host header of each request, in the same order.
    QList<QByteArray> hosts() const { return m_hosts; }

signals:
    void requested(const QString &path);

private:
    void onConnection();
    void answer(QTcpSocket *socket, const QString &path);

    QTcpServer m_server;
    QMap<QString, Response> m_routes;
    QStringList m_requests;
    QList<QByteArray> m_hosts;
    QList<QPointer<QTcpSocket>> m_sockets;
};
