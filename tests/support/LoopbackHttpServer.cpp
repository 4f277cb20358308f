/*
 * Answers requests from a table of prepared responses, driven by the event loop. onConnection
 * collects a request until its head is complete, records it and emits requested, then answer looks
 * up the path and writes the reply after its delay. Progress is kept in properties on the socket
 * itself, and a connection gets one answer at most.
 */
#include "LoopbackHttpServer.h"

#include <QRegularExpression>
#include <QTimer>

LoopbackHttpServer::LoopbackHttpServer(const QHostAddress &address)
{
    if (!address.isLoopback())
        qFatal("test servers listen on loopback only, not on %s", qPrintable(address.toString()));
    // Port 0 lets the system pick a free port, which url() then reports.
    if (!m_server.listen(address, 0))
        qFatal("the test server could not listen on %s: %s", qPrintable(address.toString()),
            qPrintable(m_server.errorString()));
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    for (const QPointer<QTcpSocket> &socket : m_sockets) {
        if (socket)
            socket->abort();
    }
    m_server.close();
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    QUrl origin;
    origin.setScheme(QStringLiteral("http"));
    origin.setHost(m_server.serverAddress().toString());
    origin.setPort(m_server.serverPort());
    // Joined as text so that a query in `path` stays a query; setPath would encode its question
    // mark.
    return QUrl(origin.toString() + path);
}

void LoopbackHttpServer::serve(const QString &path, Response response)
{
    m_routes.insert(path, std::move(response));
}

void LoopbackHttpServer::redirect(const QString &from, const QUrl &to, int status)
{
    serve(from,
        { .status = status, .body = {}, .contentType = "text/plain", .headers = { { "Location", to.toEncoded() } } });
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_sockets.append(socket);
        // Moves ownership from m_server to this object, which deletes its children after its
        // members are gone.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket->property("answered").toBool())
                return;
            // The head can arrive in several pieces, so they are gathered until the blank line
            // that ends it.
            QByteArray head = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", head);
            if (!head.contains("\r\n\r\n"))
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            const QString path = requestLine.size() >= 2 ? QString::fromLatin1(requestLine[1]) : QString();
            m_requests.append(path);
            static const QRegularExpression hostField(
                QStringLiteral("\\r\\nHost: *([^\\r]*)\\r\\n"), QRegularExpression::CaseInsensitiveOption);
            // A missing Host field adds an empty entry, which keeps this list in step with
            // m_requests.
            m_hosts.append(hostField.match(QString::fromLatin1(head)).captured(1).toLatin1());
            // Emitted before the route is looked up, so a directly connected slot can still change
            // the answer to this request.
            emit requested(path);
            answer(socket, path);
        });
    }
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const QString &path)
{
    // Copied before the delay starts, so a later serve() on the same path leaves this reply as it
    // was.
    const Response response
        = m_routes.value(path, Response { .status = 404, .body = "not here", .contentType = "text/plain" });
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(response.delayMs, this, [guarded, response] {
        if (!guarded)
            return;
        const QByteArray reason = response.status == 200 ? "OK"
            : response.status == 404                     ? "Not Found"
            : response.status == 500                     ? "Internal Server Error"
            : response.status / 100 == 3                 ? "Redirect"
                                                         : "Status";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " " + reason + "\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        // The full size is declared even when less will be sent: a 1000-byte body with cutAfter
        // 400 announces 1000, so the client can tell it is incomplete.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto &[name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        guarded->write(head + "\r\n");
        // One mode applies, with trickling first, then stalling, then cutting. Zero is meaningful
        // for the last two: the head goes out with no body.
        if (response.trickleMs > 0) {
            auto *drip = new QTimer(guarded);
            // The timer belongs to the socket and stops with it. The connection stays open after
            // the last byte, so the client must go by Content-Length.
            connect(drip, &QTimer::timeout, guarded, [guarded, body = response.body, sent = qsizetype(0)]() mutable {
                if (sent < body.size())
                    guarded->write(body.mid(sent++, 1));
            });
            drip->start(response.trickleMs);
        } else if (response.stallAfter >= 0) {
            guarded->write(response.body.left(response.stallAfter));
        } else if (response.cutAfter >= 0) {
            guarded->write(response.body.left(response.cutAfter));
            guarded->flush();
            guarded->disconnectFromHost();
        } else {
            guarded->write(response.body);
            // Closes once the pending bytes are written, so the body is not lost.
            guarded->disconnectFromHost();
        }
    });
}
