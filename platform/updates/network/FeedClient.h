#pragma once

#include "Appcast.h"
#include "CancelToken.h"
#include "UpdateException.h"

#include <chrono>
#include <functional>
#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

class QFileDevice;
class QNetworkAccessManager;

struct FetchLimits
{
    qint64 maximumBytes = kLargestFeedDocument;
    std::chrono::milliseconds stall { 15000 }; // longest wait without any data arriving
    std::chrono::milliseconds total { 60000 }; // longest time for the whole transfer; 0: no bound
    int maximumRedirects = 5;
    // A transfer that brings fewer than minimumBytesPerWindow bytes in any rateWindow is given up:
    // a server that drips one byte at a time never trips the stall bound. 0: no bound.
    qint64 minimumBytesPerWindow = 0;
    std::chrono::milliseconds rateWindow { 60000 };
    // A download that drops is resumed this many times, after a pause that doubles from the first.
    int resumeAttempts = 3;
    std::chrono::milliseconds firstResumePause { 1000 };
};

// A transfer that failed: whether trying again may help (the connection dropped or stalled), and
// the server's status and Retry-After where it refused (429, 503).
class TransferError : public UpdateException
{
public:
    TransferError(const QString &message, bool transient, int status = 0, QByteArray retryAfter = {})
        : UpdateException(message)
        , m_transient(transient)
        , m_status(status)
        , m_retryAfter(std::move(retryAfter))
    {
    }
    bool isTransient() const { return m_transient; }
    int status() const { return m_status; }
    QByteArray retryAfter() const { return m_retryAfter; }

private:
    bool m_transient;
    int m_status;
    QByteArray m_retryAfter;
};

// What identifies one version of a document to its server, for a conditional request.
struct Validators
{
    QByteArray etag;
    QByteArray lastModified;
    bool isEmpty() const { return etag.isEmpty() && lastModified.isEmpty(); }
    bool operator==(const Validators &) const = default;
};

struct DocumentAnswer
{
    QByteArray body; // empty when not modified
    bool notModified = false;
    Validators validators;
    QString contentType;
};

// The limits of an update's download: large, no bound on the whole time (a slow link may need
// hours), but stalls and a rate under 1 KiB/s over a minute end it.
FetchLimits downloadFetchLimits();

// Fetches a small document (a feed, release notes) over HTTP(S) within the limits: only status
// 200 counts, redirects only to addresses the facility may fetch and never from https to http,
// each checked before it is asked for. Plain http to a name goes only where the name resolves to
// this computer's loopback addresses at that moment. Cancelling `cancel` abandons the
// transfer. Throws UpdateException with a message a person can act on.
QCoro::Task<QByteArray> fetchDocument(QNetworkAccessManager &network, QUrl url, FetchLimits limits = {},
    CancelToken cancel = {}, QString *contentType = nullptr);

// Fetches a document as fetchDocument does, asking the server (If-None-Match, If-Modified-Since)
// to answer "304 Not Modified" when it still has the version `cached` identifies. The answer may
// come gzip-compressed; the body returned is the document itself.
QCoro::Task<DocumentAnswer> fetchDocumentUnlessUnchanged(
    QNetworkAccessManager &network, QUrl url, Validators cached, FetchLimits limits = {}, CancelToken cancel = {});

// Streams a download into `file` as it arrives, in constant memory, reporting (received, total).
// The length must match `expectedLength` where that is known (> 0). The same address and
// redirect rules apply as for documents. A download that drops part-way is resumed where it
// stopped (Range, with If-Range on the answer's validator) within the limits' attempts; a server
// that then sends the whole file, or one that changed meanwhile, is read again from the start.
// `stored` hears each piece as it is written, with where in the file it starts: every byte of the
// file once, in order, a resumed part after what is already there, and 0 again where the file is
// read again from the start (so that a hash of it needs no second pass over the file).
QCoro::Task<> downloadToFile(QNetworkAccessManager &network, QUrl url, QFileDevice &file, qint64 expectedLength,
    std::function<void(qint64, qint64)> progress = {}, CancelToken cancel = {},
    FetchLimits limits = downloadFetchLimits(), std::function<void(qint64, const QByteArray &)> stored = {});
