/*
 * Fetches over HTTP(S) with bounds on size, time, speed and redirects, all applied in one
 * coroutine, transfer. fetchDocument and downloadToFile differ mainly in the sink they give it:
 * one appends to a byte array, the other writes to a file and holds the count against the
 * announced length. While transfer is suspended, the reply's signals and the timers run lambdas
 * over its local variables; one that finds a problem records it in abortReason and has the reply
 * aborted. Bytes may reach the sink before a failure, so what it gathered counts only when
 * transfer returns normally.
 */
#include "FeedClient.h"

#include "UpdateError.h"
#include "UpdateUrlPolicy.h"

#include <functional>
#include <memory>
#include <QCoroNetworkReply>
#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

QString networkFailure(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not reach the update server: connection refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Could not reach the update server: the host %1 was not found").arg(reply.url().host());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The update server closed the connection before the answer was complete");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Could not reach the update server: the connection timed out");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The update server's certificate could not be verified: %1").arg(reply.errorString());
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("The update server redirected too many times");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("The update server redirected to an address that is not secure");
    default:
        return QStringLiteral("Could not get the update feed: %1").arg(reply.errorString());
    }
}

// The reply may finish inside one of its own signals, so it is never deleted on the spot.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// The url, limits and callbacks are taken by value, so they live in the coroutine's frame while it
// is suspended; network is a reference and must outlive the transfer. The sink returns an empty
// string to go on, or the reason to stop.
QCoro::Task<QString> transfer(QNetworkAccessManager &network, QUrl url, FetchLimits limits, QObject *cancelToken,
    std::function<QString(const QByteArray &)> sink, std::function<void(qint64, qint64)> progress)
{
    if (const QString why = whyUpdateUrlIsRefused(url); !why.isEmpty())
        throw UpdateError(QStringLiteral("The update address %1 is refused: %2").arg(url.toString(), why));

    QNetworkRequest request(url);
    // Qt 6 follows redirects by default, but never from https to http.
    request.setMaximumRedirectsAllowed(limits.maximumRedirects);
    request.setTransferTimeout(int(limits.stall.count()));
    // An answer from a cache could hide a newer feed.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Solvane-Update"));

    std::unique_ptr<QNetworkReply, DeleteLater> reply(network.get(request));
    // What arrives is handed on at once (readyRead), and Qt holds at most this much unread, so a
    // large download never sits in memory.
    reply->setReadBufferSize(1024 * 1024);
    QString abortReason;
    // Aborting from inside one of the reply's own signals does not take there, so it waits for
    // the event loop's next turn.
    QTimer aborter;
    aborter.setSingleShot(true);
    aborter.setInterval(0);
    QObject::connect(&aborter, &QTimer::timeout, &aborter, [reply = QPointer<QNetworkReply>(reply.get())] {
        if (reply)
            reply->abort();
    });
    // Only the first reason is kept, so a later timer cannot mask the cause. An empty abortReason
    // means nothing has asked to stop.
    const auto abortWith = [&abortReason, &aborter](const QString &why) {
        if (abortReason.isEmpty())
            abortReason = why;
        aborter.start();
    };
    // Every connection below lives as long as this frame and no longer: the reply outlives it
    // (it is deleted later), and a signal after the frame is gone must reach nothing.
    QObject frameGuard;
    const auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty() && abortReason.isEmpty()) {
            if (const QString why = sink(chunk); !why.isEmpty())
                abortWith(why);
        }
    };

    // Qt follows redirects itself and never from https to http; this refuses the rest (plain
    // http to another computer) before the redirected request is sent.
    QObject::connect(reply.get(), &QNetworkReply::redirected, &frameGuard, [&](const QUrl &target) {
        if (const QString why = whyUpdateUrlIsRefused(target); !why.isEmpty()) {
            abortReason = QStringLiteral("The update server redirected to %1, which is refused: %2")
                              .arg(target.toString(), why);
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &frameGuard, drain);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &frameGuard, [&](qint64 received, qint64 total) {
        // total is -1 when the server announces no length, and then only what has been received is
        // judged. Exactly maximumBytes still passes.
        if (received > limits.maximumBytes || total > limits.maximumBytes)
            abortWith(QStringLiteral("The update server sent more than %1 MiB, more than was expected")
                          .arg(limits.maximumBytes / (1024.0 * 1024.0), 0, 'f', 0));
        else if (progress)
            progress(received, total);
    });
    if (cancelToken) {
        QObject::connect(
            cancelToken, &QObject::destroyed, &frameGuard, [&] { abortWith(QStringLiteral("Cancelled")); });
    }
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &frameGuard, [&] {
        abortWith(QStringLiteral("The update server took longer than %1 seconds to answer")
                      .arg(limits.total.count() / 1000.0));
    });
    if (limits.total.count() > 0)
        deadline.start(limits.total);
    // The rate is judged window by window on what actually arrived.
    QTimer rateCheck;
    qint64 arrived = 0;
    qint64 arrivedAtLastCheck = 0;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &frameGuard,
        [&arrived](qint64 received, qint64) { arrived = received; });
    QObject::connect(&rateCheck, &QTimer::timeout, &frameGuard, [&] {
        // With downloadFetchLimits the least is 61440 bytes per 60 seconds. If arrived was 100000
        // at the last check and is 150000 now, the gain of 50000 is too small and the transfer
        // ends. The first window starts with the request, so time spent connecting counts.
        if (arrived - arrivedAtLastCheck < limits.minimumBytesPerWindow)
            abortWith(QStringLiteral("The update server is sending too slowly: fewer than %1 bytes in %2 seconds")
                          .arg(limits.minimumBytesPerWindow)
                          .arg(limits.rateWindow.count() / 1000.0));
        arrivedAtLastCheck = arrived;
    });
    if (limits.minimumBytesPerWindow > 0)
        rateCheck.start(limits.rateWindow);

    co_await reply.get();
    deadline.stop();
    rateCheck.stop();

    // Must come before the error checks, because abort() itself ends the reply with
    // OperationCanceledError and only the recorded reason says why.
    if (!abortReason.isEmpty())
        throw UpdateError(abortReason);
    // With no reason recorded, what cancelled the reply is the transfer timeout set from
    // limits.stall.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw UpdateError(QStringLiteral("The update server stopped sending for more than %1 seconds")
                              .arg(limits.stall.count() / 1000.0));
    if (reply->error() == QNetworkReply::TooManyRedirectsError
        || reply->error() == QNetworkReply::InsecureRedirectError)
        throw UpdateError(networkFailure(*reply));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means no HTTP status arrived, which is left to the error check below. That
    // check comes second because Qt also reports a 404 as an error, and the message here gives the
    // number. Other successes such as 206 are refused too.
    if (status != 0 && status != 200) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw UpdateError(
            QStringLiteral("The update server answered %1 %2 for %3").arg(status).arg(reason, reply->url().toString()));
    }
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(networkFailure(*reply));
    // Takes what was still unread when the reply finished. The sink can refuse that part as well,
    // so abortReason is asked again.
    drain();
    if (!abortReason.isEmpty())
        throw UpdateError(abortReason);
    co_return reply->header(QNetworkRequest::ContentTypeHeader).toString();
}

} // namespace

QCoro::Task<QByteArray> fetchDocument(
    QNetworkAccessManager &network, QUrl url, FetchLimits limits, QObject *cancelToken, QString *contentType)
{
    QByteArray document;
    const QString type = co_await transfer(network, url, limits, cancelToken,
        [&document](const QByteArray &chunk) {
            document += chunk;
            return QString();
        },
        {});
    // Reached only on success: a throw from transfer leaves contentType untouched.
    if (contentType)
        *contentType = type;
    co_return document;
}

FetchLimits downloadFetchLimits()
{
    FetchLimits limits;
    // The cast makes the product 64-bit: 2147483648 is one more than a 32-bit int holds.
    limits.maximumBytes = qint64(2) * 1024 * 1024 * 1024;
    limits.stall = std::chrono::seconds(30);
    limits.total = std::chrono::milliseconds(0);
    limits.minimumBytesPerWindow = 60 * 1024;
    limits.rateWindow = std::chrono::seconds(60);
    return limits;
}

// The file must already be open for writing and, like network, must outlive the task. A throw can
// leave part of the download in it, which is not removed here.
QCoro::Task<> downloadToFile(QNetworkAccessManager &network, QUrl url, QFileDevice &file, qint64 expectedLength,
    std::function<void(qint64, qint64)> progress, QObject *cancelToken, FetchLimits limits)
{
    qint64 written = 0;
    co_await transfer(
        network, url, limits, cancelToken,
        [&](const QByteArray &chunk) {
            // Checked before writing: with 1000 bytes expected and 900 written, a chunk of 200 is
            // refused whole and the file keeps its 900.
            if (expectedLength > 0 && written + chunk.size() > expectedLength)
                return QStringLiteral("The download is larger than the %1 bytes the feed announced; it was not "
                                      "installed")
                    .arg(expectedLength);
            if (file.write(chunk) != chunk.size())
                return QStringLiteral("The update could not be saved: %1").arg(file.errorString());
            written += chunk.size();
            return QString();
        },
        std::move(progress));
    // QFileDevice buffers writes, so a full disk may show only here; the count in written would
    // still look complete.
    if (!file.flush())
        throw UpdateError(QStringLiteral("The update could not be saved: %1").arg(file.errorString()));
    // The sink already refused any excess, so this catches a download that ended short.
    if (expectedLength > 0 && written != expectedLength)
        throw UpdateError(QStringLiteral("The download is %1 bytes, but the feed announced %2; it was not installed")
                              .arg(written)
                              .arg(expectedLength));
}
