#pragma once

#include <functional>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay on 127.0.0.1 to a server on another loopback port that drops connections part-way:
// of the first `cutConnections` connections, each is closed once `cutAfter` bytes of the server's
// answer have passed. It sees only bytes, so TLS passes through it untouched.
class CuttingRelay : public QObject
{
    Q_OBJECT

public:
    CuttingRelay(quint16 serverPort, qint64 cutAfter, int cutConnections = 1);
    ~CuttingRelay() override;

    quint16 port() const { return m_server.serverPort(); }
    // Runs as a connection is cut (to change the file being served, say).
    std::function<void()> onCut;
    // Bytes of answers relayed to clients, in all.
    qint64 bytesRelayed() const { return m_relayed; }

private:
    void onConnection();

    QTcpServer m_server;
    quint16 m_serverPort;
    qint64 m_cutAfter;
    int m_cutsLeft;
    qint64 m_relayed = 0;
    QList<QPointer<QTcpSocket>> m_sockets;
};
