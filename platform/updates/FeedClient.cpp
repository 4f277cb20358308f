/*
 * Fetches one document into memory with a single GET, under limits on size, silence, total time
 * and redirects. The handlers set up before the wait do not throw: they note a reason in
 * abortReason and abort the reply, which ends the wait. The checks after it then turn that reason,
 * a transport error or an HTTP status into one UpdateError, and their order decides which message
 * the user sees.
 */
#include "FeedClient.h"

#include "UpdateError.h"
#include "UpdateUrlPolicy.h"

#include <memory>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

// Expects a reply that has failed. Cancellation and HTTP error statuses are handled by
// fetchDocument before it gets here, so they have no case of their own.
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

} // namespace

// The address and limits are taken by value because the coroutine still uses them after
// suspending, when a caller's temporaries may be gone. The network manager and contentType are
// held by reference and pointer and must outlive the task.
QCoro::Task<QByteArray> fetchDocument(
    QNetworkAccessManager &network, QUrl url, FetchLimits limits, QObject *cancelToken, QString *contentType)
{
    if (const QString why = whyUpdateUrlIsRefused(url); !why.isEmpty())
        throw UpdateError(QStringLiteral("The update address %1 is refused: %2").arg(url.toString(), why));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits.maximumRedirects);
    // Qt restarts this timeout whenever data moves and ends the reply with OperationCanceledError
    // when it expires.
    request.setTransferTimeout(int(limits.stall.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Solvane-Update"));

    std::unique_ptr<QNetworkReply, DeleteLater> reply(network.get(request));
    QString abortReason;
    // The first reason wins, so a later limit cannot hide the real cause. The abort is queued
    // because this runs inside the reply's own signals, and the QPointer covers a reply that is
    // already gone.
    const auto abortWith = [&abortReason, reply = QPointer<QNetworkReply>(reply.get())](const QString &why) {
        if (abortReason.isEmpty())
            abortReason = why;
        if (reply)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };

    // Qt follows redirects itself and never from https to http; this refuses the rest (plain
    // http to another computer) before the redirected request is sent.
    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [&](const QUrl &target) {
        if (const QString why = whyUpdateUrlIsRefused(target); !why.isEmpty()) {
            abortReason = QStringLiteral("The update server redirected to %1, which is refused: %2")
                              .arg(target.toString(), why);
            // Aborts at once, unlike abortWith, since a queued abort could let the redirected
            // request go out first.
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), [&](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so received has to be checked as well. A
        // declared length of 5 MiB fails at the first progress signal under the default limit;
        // exactly 4 MiB passes.
        if (received > limits.maximumBytes || total > limits.maximumBytes)
            abortWith(QStringLiteral("The update server sent more than %1 MiB, more than an update feed may be")
                          .arg(limits.maximumBytes / (1024.0 * 1024.0), 0, 'f', 0));
    });
    if (cancelToken) {
        QObject::connect(cancelToken, &QObject::destroyed, reply.get(),
            [&] { abortWith(QStringLiteral("The check was cancelled")); });
    }
    // The stall timeout alone would let a trickle go on without end: one byte every 10 seconds
    // never reaches 15 seconds of silence, but this stops it at 60.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&] {
        abortWith(QStringLiteral("The update server took longer than %1 seconds to answer")
                      .arg(limits.total.count() / 1000.0));
    });
    deadline.start(limits.total);

    co_await reply.get();
    deadline.stop();

    // This comes first because the aborts above also show up as OperationCanceledError, which the
    // next check reads as a stall. It also catches a reply that finished before its queued abort
    // ran.
    if (!abortReason.isEmpty())
        throw UpdateError(abortReason);
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw UpdateError(QStringLiteral("The update server stopped sending for more than %1 seconds")
                              .arg(limits.stall.count() / 1000.0));
    // Checked before the status so that a redirect failure is not reported as a plain 3xx answer.
    if (reply->error() == QNetworkReply::TooManyRedirectsError
        || reply->error() == QNetworkReply::InsecureRedirectError)
        throw UpdateError(networkFailure(*reply));
    // Without an HTTP answer, as when the connection is refused, the attribute is empty and gives
    // 0, which leaves the error check below to report it. A 404 sets a Qt error too, but is
    // reported here with its status. A connection lost midway through a 200 answer passes this
    // check and fails the next.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw UpdateError(
            QStringLiteral("The update server answered %1 %2 for %3").arg(status).arg(reason, reply->url().toString()));
    }
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(networkFailure(*reply));
    // Written only on success; when an error is thrown the caller's string is left untouched.
    if (contentType)
        *contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    co_return reply->readAll();
}
