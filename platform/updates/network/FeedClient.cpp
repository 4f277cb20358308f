#include "FeedClient.h"

#include "UpdateException.h"
#include "UpdateUrlPolicy.h"

#include <functional>
#include <memory>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFileDevice>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>

namespace {

QString networkFailure(const QNetworkReply &reply)
{
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QCoreApplication::translate("UpdateServer", "Could not reach the update server: connection refused");
    case QNetworkReply::HostNotFoundError:
        return QCoreApplication::translate(
            "UpdateServer", "Could not reach the update server: the host %1 was not found")
            .arg(reply.url().host());
    case QNetworkReply::RemoteHostClosedError:
        return QCoreApplication::translate(
            "UpdateServer", "The update server closed the connection before the answer was complete");
    case QNetworkReply::TimeoutError:
        return QCoreApplication::translate(
            "UpdateServer", "Could not reach the update server: the connection timed out");
    case QNetworkReply::SslHandshakeFailedError:
        // Qt's text names the fault after a prefix that says only that the handshake failed.
        return QCoreApplication::translate("UpdateServer", "The update server's certificate could not be verified: %1")
            .arg(reply.errorString().remove(QStringLiteral("SSL handshake failed: ")));
    default:
        return QCoreApplication::translate("UpdateServer", "Could not get the update feed: %1")
            .arg(reply.errorString());
    }
}

// Failures after which the same request may well succeed: the connection dropped or timed out.
bool isTransient(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

struct TransferAnswer
{
    int status = 0;
    QString contentType;
    Validators validators;
};

// The reply may finish inside one of its own signals, so it is never deleted on the spot.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// What one transfer asks for and does with the answers, the same at each of its redirects. Only
// 200 and the statuses in `alsoAccepted` count; `onAnswer` hears the status and headers before
// the first byte of the body reaches `sink`, and may refuse the answer.
struct Exchange
{
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<int> alsoAccepted;
    std::function<QString(const QNetworkReply &)> onAnswer;
    std::function<QString(const QByteArray &)> sink;
};

// What one request came to: the answer, a redirect (as the server wrote it, perhaps relative), or
// a connection refused, after which another of the name's addresses may be tried.
struct RequestOutcome
{
    TransferAnswer answer = {};
    QUrl redirectTarget = {};
    bool connectionRefused = false;
};

// Whether the answer came compressed for Qt to inflate (Content-Encoding: gzip and the like).
bool isCompressed(const QNetworkReply &reply)
{
    const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

// One request to `url`, sent to `connectTo` where that is given (a loopback address the name in
// `url` resolved to) and else wherever Qt connects for `url`. Redirects are not followed here.
QCoro::Task<RequestOutcome> requestOnce(QNetworkAccessManager &network, QUrl url, QHostAddress connectTo,
    const FetchLimits &limits, QDeadlineTimer deadline, CancelToken cancel, const Exchange &exchange)
{
    QNetworkRequest request(url);
    if (!connectTo.isNull()) {
        QUrl direct = url;
        direct.setHost(connectTo.toString());
        request.setUrl(direct);
        // The server still hears the name it is addressed by.
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (url.port() != -1)
            host += ':' + QByteArray::number(url.port());
        request.setRawHeader("Host", host);
    }
    // The caller checks each redirect before it is asked for, so a refused one is never sent.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt refuses a compressed answer that inflates far beyond its size on the wire once it passes
    // this: past the limit, where it is refused in any case.
    request.setDecompressedSafetyCheckThreshold(limits.maximumBytes);
    request.setTransferTimeout(int(limits.stall.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Solvane-Update"));
    for (const auto &[name, value] : std::as_const(exchange.headers))
        request.setRawHeader(name, value);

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
    const auto abortWith = [&abortReason, &aborter](const QString &why) {
        if (abortReason.isEmpty())
            abortReason = why;
        aborter.start();
    };
    // Every connection below lives as long as this frame and no longer: the reply outlives it
    // (it is deleted later), and a signal after the frame is gone must reach nothing.
    QObject frameGuard;
    bool answerHeard = false;
    bool redirected = false;
    const auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        if (!abortReason.isEmpty())
            return;
        if (!answerHeard) {
            answerHeard = true;
            redirected = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
            if (!redirected && exchange.onAnswer) {
                if (const QString why = exchange.onAnswer(*reply); !why.isEmpty()) {
                    abortWith(why);
                    return;
                }
            }
        }
        // A redirect's own body is of no use.
        if (!chunk.isEmpty() && !redirected) {
            if (const QString why = exchange.sink(chunk); !why.isEmpty())
                abortWith(why);
        }
    };

    QObject::connect(reply.get(), &QNetworkReply::readyRead, &frameGuard, drain);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &frameGuard, [&](qint64 received, qint64 total) {
        if (received > limits.maximumBytes || total > limits.maximumBytes)
            abortWith(QCoreApplication::translate(
                "UpdateServer", "The update server sent more than %1 MiB, more than was expected")
                          .arg(static_cast<double>(limits.maximumBytes) / (1024.0 * 1024.0), 0, 'f', 0));
    });
    cancel.whenCancelled(&frameGuard, [&] { abortWith(QCoreApplication::translate("UpdateServer", "Cancelled")); });
    // The bound on the whole time spans every redirect.
    QTimer overtime;
    overtime.setSingleShot(true);
    QObject::connect(&overtime, &QTimer::timeout, &frameGuard, [&] {
        abortWith(QCoreApplication::translate("UpdateServer", "The update server took longer than %1 seconds to answer")
                      .arg(std::chrono::duration<double>(limits.total).count()));
    });
    if (!deadline.isForever())
        overtime.start(std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
    // The rate is judged window by window on what actually arrived.
    QTimer rateCheck;
    qint64 arrived = 0;
    qint64 arrivedAtLastCheck = 0;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &frameGuard,
        [&arrived](qint64 received, qint64) { arrived = received; });
    QObject::connect(&rateCheck, &QTimer::timeout, &frameGuard, [&] {
        if (arrived - arrivedAtLastCheck < limits.minimumBytesPerWindow)
            abortWith(QCoreApplication::translate(
                "UpdateServer", "The update server is sending too slowly: fewer than %1 bytes in %2 seconds")
                          .arg(limits.minimumBytesPerWindow)
                          .arg(std::chrono::duration<double>(limits.rateWindow).count()));
        arrivedAtLastCheck = arrived;
    });
    if (limits.minimumBytesPerWindow > 0)
        rateCheck.start(limits.rateWindow);

    co_await reply.get();
    overtime.stop();
    rateCheck.stop();

    if (!abortReason.isEmpty())
        throw TransferError(abortReason, false);
    if (reply->error() == QNetworkReply::ConnectionRefusedError)
        co_return RequestOutcome { .connectionRefused = true };
    // Abandoned by Qt's own transfer timeout: the server stopped sending.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        throw TransferError(
            QCoreApplication::translate("UpdateServer", "The update server stopped sending for more than %1 seconds")
                .arg(std::chrono::duration<double>(limits.stall).count()),
            true);
    const QUrl redirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (reply->error() == QNetworkReply::NoError && !redirectTarget.isEmpty())
        co_return RequestOutcome { .redirectTarget = redirectTarget };
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200 && !exchange.alsoAccepted.contains(status)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        //: %1 is the HTTP status code, %2 its reason phrase, %3 the address asked for
        throw TransferError(QCoreApplication::translate("UpdateServer", "The update server answered %1 %2 for %3")
                                .arg(status)
                                .arg(reason, url.toString()),
            false, status, reply->rawHeader("Retry-After"));
    }
    // Qt says no more than "Decompression failed" where it stopped inflating an answer, whether
    // it expanded past the safety threshold (the limit) or was damaged.
    if (reply->error() == QNetworkReply::UnknownContentError && isCompressed(*reply))
        throw TransferError(QCoreApplication::translate("UpdateServer",
                                "The update server sent a compressed answer that could not be unpacked "
                                "within the limit of %1 MiB (it expands too far, or is damaged); it was "
                                "refused")
                                .arg(static_cast<double>(limits.maximumBytes) / (1024.0 * 1024.0), 0, 'f', 0),
            false);
    if (reply->error() != QNetworkReply::NoError) {
        // What arrived before the connection dropped is kept, for a download to resume after it.
        if (isTransient(reply->error()))
            drain();
        throw TransferError(networkFailure(*reply), isTransient(reply->error()));
    }
    drain();
    if (!abortReason.isEmpty())
        throw TransferError(abortReason, false);
    co_return RequestOutcome { { status, reply->header(QNetworkRequest::ContentTypeHeader).toString(),
        { reply->rawHeader("ETag"), reply->rawHeader("Last-Modified") } } };
}

// Resolves a name afresh, off the UI thread: where it leads now is where the request will go.
QCoro::Task<QHostInfo> resolve(QString host)
{
    QFuture<QHostInfo> resolving = QtConcurrent::run([host] { return QHostInfo::fromName(host); });
    co_return co_await resolving;
}

// One transfer: the request, and each redirect after it checked as the first address was and
// then asked for, up to the limit's number. Plain http to a name goes only where the name
// resolves to loopback addresses now, and to one of those addresses itself, so that nothing
// resolves the name again differently on the way.
QCoro::Task<TransferAnswer> transfer(QNetworkAccessManager &network, QUrl url, FetchLimits limits, CancelToken cancel,
    QList<QPair<QByteArray, QByteArray>> headers, QList<int> alsoAccepted,
    std::function<QString(const QNetworkReply &)> onAnswer, std::function<QString(const QByteArray &)> sink)
{
    const Exchange exchange { std::move(headers), std::move(alsoAccepted), std::move(onAnswer), std::move(sink) };
    const auto throwIfCancelled = [&] {
        if (cancel.isCancelled())
            throw TransferError(QCoreApplication::translate("UpdateServer", "Cancelled"), false);
    };
    const QDeadlineTimer deadline
        = limits.total.count() > 0 ? QDeadlineTimer(limits.total) : QDeadlineTimer(QDeadlineTimer::Forever);
    for (int redirects = 0;; ++redirects) {
        const auto refusal = [&](const QString &why) {
            return TransferError(redirects == 0
                    ? QCoreApplication::translate("UpdateServer", "The update address %1 is refused: %2")
                          .arg(url.toString(), why)
                    : QCoreApplication::translate(
                        "UpdateServer", "The update server redirected to %1, which is refused: %2")
                          .arg(url.toString(), why),
                false);
        };
        if (const QString why = whyUpdateUrlIsRefused(url); !why.isEmpty())
            throw refusal(why);
        QList<QHostAddress> addresses; // none: Qt connects as `url` says (https, or a loopback address)
        if (url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isNull()) {
            auto resolving = resolve(url.host());
            const QHostInfo resolved = co_await std::move(resolving);
            throwIfCancelled();
            if (resolved.error() == QHostInfo::HostNotFound)
                throw TransferError(QCoreApplication::translate(
                                        "UpdateServer", "Could not reach the update server: the host %1 was not found")
                                        .arg(url.host()),
                    false);
            if (resolved.error() != QHostInfo::NoError)
                throw TransferError(QCoreApplication::translate("UpdateServer", "Could not reach the update server: %1")
                                        .arg(resolved.errorString()),
                    false);
            if (const QString why = whyResolvedAddressesAreRefused(url.host(), resolved.addresses()); !why.isEmpty())
                throw refusal(why);
            addresses = resolved.addresses();
        }
        RequestOutcome outcome;
        // A name may resolve to both ::1 and 127.0.0.1 for a server that listens on only one.
        for (qsizetype next = 0;;) {
            throwIfCancelled();
            const QHostAddress connectTo = next < addresses.size() ? addresses[next++] : QHostAddress();
            auto requesting = requestOnce(network, url, connectTo, limits, deadline, cancel, exchange);
            outcome = co_await std::move(requesting);
            if (!outcome.connectionRefused || next >= addresses.size())
                break;
        }
        if (outcome.connectionRefused)
            throw TransferError(
                QCoreApplication::translate("UpdateServer", "Could not reach the update server: connection refused"),
                false);
        if (outcome.redirectTarget.isEmpty())
            co_return outcome.answer;
        if (redirects == limits.maximumRedirects)
            throw TransferError(
                QCoreApplication::translate("UpdateServer", "The update server redirected too many times"), false);
        const QUrl target = url.resolved(outcome.redirectTarget);
        if (url.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http"))
            throw TransferError(QCoreApplication::translate(
                                    "UpdateServer", "The update server redirected to an address that is not secure"),
                false);
        url = target;
    }
}

// Waits `pause`, or less when the work is cancelled meanwhile.
QCoro::Task<> pauseUnlessCancelled(std::chrono::milliseconds pause, CancelToken cancel)
{
    QTimer timer;
    timer.setSingleShot(true);
    cancel.whenCancelled(&timer, [&timer] { timer.start(0); });
    timer.start(pause);
    // Awaited as a timer, not through its timeout signal, whose private argument QCoro would bind
    // as a reference to nothing.
    co_await timer;
}

// Where a "206 Partial Content" answer starts, from its "bytes FIRST-LAST/LENGTH"; -1 when it
// says nothing usable.
qint64 partialContentStart(const QByteArray &contentRange)
{
    static const QRegularExpression form(QStringLiteral(R"(^bytes (\d{1,18})-(\d{1,18})/(\d{1,18}|\*)$)"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(contentRange.trimmed()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// The validator a resumed request may name in If-Range: a strong entity tag, else the date.
QByteArray resumeValidator(const Validators &validators)
{
    if (!validators.etag.isEmpty() && !validators.etag.startsWith("W/"))
        return validators.etag;
    return validators.lastModified;
}

} // namespace

QCoro::Task<DocumentAnswer> fetchDocumentUnlessUnchanged(
    QNetworkAccessManager &network, QUrl url, Validators cached, FetchLimits limits, CancelToken cancel)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!cached.etag.isEmpty())
        headers.append({ "If-None-Match", cached.etag });
    if (!cached.lastModified.isEmpty())
        headers.append({ "If-Modified-Since", cached.lastModified });
    QByteArray document;
    // Qt asks for gzip and inflates it; what counts against the limit is the inflated document.
    const auto sink = [&document, &limits](const QByteArray &chunk) {
        if (document.size() + chunk.size() > limits.maximumBytes)
            return QCoreApplication::translate(
                "UpdateServer", "The update server sent more than %1 MiB, more than was expected")
                .arg(static_cast<double>(limits.maximumBytes) / (1024.0 * 1024.0), 0, 'f', 0);
        document += chunk;
        return QString();
    };
    // Built before the await: g++ 12 destroys a co_await's temporaries twice (see offTheUiThread).
    auto transferring = transfer(
        network, url, limits, cancel, headers, cached.isEmpty() ? QList<int>() : QList<int> { 304 }, {}, sink);
    const TransferAnswer answer = co_await std::move(transferring);
    if (answer.status == 304)
        co_return DocumentAnswer { {}, true, cached, answer.contentType };
    co_return DocumentAnswer { document, false, answer.validators, answer.contentType };
}

QCoro::Task<QByteArray> fetchDocument(
    QNetworkAccessManager &network, QUrl url, FetchLimits limits, CancelToken cancel, QString *contentType)
{
    auto fetching = fetchDocumentUnlessUnchanged(network, url, {}, limits, cancel);
    DocumentAnswer answer = co_await std::move(fetching);
    if (contentType)
        *contentType = answer.contentType;
    co_return answer.body;
}

FetchLimits downloadFetchLimits()
{
    FetchLimits limits;
    limits.maximumBytes = qint64(2) * 1024 * 1024 * 1024;
    limits.stall = std::chrono::seconds(30);
    limits.total = std::chrono::milliseconds(0);
    limits.minimumBytesPerWindow = 60 * 1024;
    limits.rateWindow = std::chrono::seconds(60);
    return limits;
}

QCoro::Task<> downloadToFile(QNetworkAccessManager &network, QUrl url, QFileDevice &file, qint64 expectedLength,
    std::function<void(qint64, qint64)> progress, CancelToken cancel, FetchLimits limits,
    std::function<void(qint64, const QByteArray &)> stored)
{
    qint64 written = 0;
    // The validator of the answer the file holds the start of; none: it cannot be resumed.
    QByteArray validator;
    const auto restart = [&] {
        written = 0;
        return file.seek(0) && file.resize(0);
    };
    for (int attempt = 0;; ++attempt) {
        const bool resuming = written > 0 && !validator.isEmpty();
        if (written > 0 && !resuming && !restart())
            throw UpdateException(QCoreApplication::translate("UpdateServer", "The update could not be saved: %1")
                                      .arg(file.errorString()));
        // Ranges count the bytes as stored, so the file is asked for as it is, never compressed.
        QList<QPair<QByteArray, QByteArray>> headers { { "Accept-Encoding", "identity" } };
        if (resuming)
            headers += { { "Range", "bytes=" + QByteArray::number(written) + '-' }, { "If-Range", validator } };
        bool storing = false; // an answer that is the file, not an error page
        const auto onAnswer = [&](const QNetworkReply &reply) {
            const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            storing = status == 200 || status == 206;
            if (!storing)
                return QString(); // refused with its status once it ends
            if (status == 206) {
                if (!resuming || partialContentStart(reply.rawHeader("Content-Range")) != written)
                    return QCoreApplication::translate(
                        "UpdateServer", "The update server sent another part of the download than was asked for");
                return QString();
            }
            // The whole file, because the server ignores ranges or the file changed: from the start.
            if (written > 0 && !restart())
                return QCoreApplication::translate("UpdateServer", "The update could not be saved: %1")
                    .arg(file.errorString());
            validator = resumeValidator({ reply.rawHeader("ETag"), reply.rawHeader("Last-Modified") });
            return QString();
        };
        const auto sink = [&](const QByteArray &chunk) {
            if (!storing)
                return QString();
            if (expectedLength > 0 && written + chunk.size() > expectedLength)
                return QCoreApplication::translate("UpdateServer",
                    "The download is larger than the %1 bytes the feed announced; it was not "
                    "installed")
                    .arg(expectedLength);
            if (file.write(chunk) != chunk.size())
                return QCoreApplication::translate("UpdateServer", "The update could not be saved: %1")
                    .arg(file.errorString());
            if (stored)
                stored(written, chunk);
            written += chunk.size();
            if (progress)
                progress(written, expectedLength > 0 ? expectedLength : -1);
            return QString();
        };
        try {
            auto transferring = transfer(
                network, url, limits, cancel, headers, resuming ? QList<int> { 206 } : QList<int>(), onAnswer, sink);
            co_await std::move(transferring);
            break;
        } catch (const TransferError &error) {
            if (!error.isTransient() || attempt >= limits.resumeAttempts || cancel.isCancelled())
                throw;
        }
        auto pausing = pauseUnlessCancelled(limits.firstResumePause * (1 << attempt), cancel);
        co_await std::move(pausing);
        if (cancel.isCancelled())
            throw TransferError(QCoreApplication::translate("UpdateServer", "Cancelled"), false);
    }
    if (!file.flush())
        throw UpdateException(
            QCoreApplication::translate("UpdateServer", "The update could not be saved: %1").arg(file.errorString()));
    if (expectedLength > 0 && written != expectedLength)
        throw UpdateException(QCoreApplication::translate(
            "UpdateServer", "The download is %1 bytes, but the feed announced %2; it was not installed")
                                  .arg(written)
                                  .arg(expectedLength));
}
