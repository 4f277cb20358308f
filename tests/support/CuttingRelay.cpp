/*
 * Pairs each accepted client with its own upstream socket and copies bytes across as they arrive.
 * Whether a connection will be cut is settled on acceptance, in order of arrival, and the cut
 * happens while upstream data is being handled. The upstream socket is a child of its client, so
 * the client's disconnection tears down both.
 */
#include "CuttingRelay.h"

CuttingRelay::CuttingRelay(quint16 serverPort, qint64 cutAfter, int cutConnections)
    : m_serverPort(serverPort)
    , m_cutAfter(cutAfter)
    , m_cutsLeft(cutConnections)
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("the relay could not listen on 127.0.0.1: %s", qPrintable(m_server.errorString()));
    connect(&m_server, &QTcpServer::newConnection, this, &CuttingRelay::onConnection);
}

CuttingRelay::~CuttingRelay()
{
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
}

void CuttingRelay::onConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *upstream = new QTcpSocket(client);
        m_sockets += { client, upstream };
        const bool cut = m_cutsLeft > 0;
        if (cut)
            --m_cutsLeft;
        // On the heap because the handlers below outlive this pass of the loop.
        auto *passed = new qint64(0);
        connect(client, &QObject::destroyed, [passed] { delete passed; });
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream, cut, passed] {
            QByteArray bytes = upstream->readAll();
            // Data that arrives after the client has left is dropped and not counted.
            if (client->state() != QAbstractSocket::ConnectedState)
                return;
            if (cut && *passed + bytes.size() >= m_cutAfter) {
                // With a limit of 100, 80 bytes passed and 50 arriving, 130 reaches the limit and
                // the first 20 go through. Landing exactly on the limit also cuts.
                bytes.truncate(m_cutAfter - *passed);
                m_relayed += bytes.size();
                client->write(bytes);
                client->flush();
                // Runs before either side is closed, so its effects are in place when the client
                // sees the disconnection.
                if (onCut)
                    onCut();
                // What was relayed still reaches the client (a close, not a reset), so that
                // every byte counted is one it had.
                upstream->abort();
                client->disconnectFromHost();
                return;
            }
            *passed += bytes.size();
            m_relayed += bytes.size();
            client->write(bytes);
        });
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->abort();
            client->deleteLater();
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}
