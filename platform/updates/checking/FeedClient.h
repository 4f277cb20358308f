#pragma once

#include <chrono>
#include <functional>
#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

class QFileDevice;
class QNetworkAccessManager;

struct FetchLimits
{
    qint64 maximumBytes = 4 * 1024 * 1024;
    std::chrono::milliseconds stall { 15000 }; // longest wait without any data arriving
    std::chrono::milliseconds total { 60000 }; // longest time for the whole transfer; 0: no bound
    int maximumRedirects = 5;
    // A transfer that brings fewer than minimumBytesPerWindow bytes in any rateWindow is given up:
    // a server that drips one byte at a time never trips the stall bound. 0: no bound.
    qint64 minimumBytesPerWindow = 0;
    std::chrono::milliseconds rateWindow { 60000 };
};

// The limits of an update's download: large, no bound on the whole time (a slow link may need
// hours), but stalls and a rate under 1 KiB/s over a minute end it.
FetchLimits downloadFetchLimits();

// Fetches a small document (a feed, release notes) over HTTP(S) within the limits: only status
// 200 counts, redirects only to addresses the facility may fetch and never from https to http.
// Destroying cancelToken, where given, abandons the transfer. Throws UpdateError with a message a
// person can act on.
QCoro::Task<QByteArray> fetchDocument(QNetworkAccessManager &network, QUrl url, FetchLimits limits = {},
    QObject *cancelToken = nullptr, QString *contentType = nullptr);

// Streams a download into `file` as it arrives, in constant memory, reporting (received, total).
// The length must match `expectedLength` where that is known (> 0). The same address and
// redirect rules apply as for documents.
QCoro::Task<> downloadToFile(QNetworkAccessManager &network, QUrl url, QFileDevice &file, qint64 expectedLength,
    std::function<void(qint64, qint64)> progress = {}, QObject *cancelToken = nullptr,
    FetchLimits limits = downloadFetchLimits());
