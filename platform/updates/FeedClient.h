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
    std::chrono::milliseconds total { 60000 }; // longest time for the whole transfer
    int maximumRedirects = 5;
};

// Fetches a small document (a feed, release notes) over HTTP(S) within the limits: only status
// 200 counts, redirects only to addresses the facility may fetch and never from https to http.
// Destroying cancelToken, where given, abandons the transfer. Throws UpdateError with a message a
// person can act on.
QCoro::Task<QByteArray> fetchDocument(QNetworkAccessManager &network, QUrl url, FetchLimits limits = {},
    QObject *cancelToken = nullptr, QString *contentType = nullptr);

// Streams a download into `file` as it arrives, in constant memory, reporting (received, total).
// The length must match `expectedLength` where that is known (> 0). The same address and
// redirect rules apply as for documents; there is a bound on stalls but none on total time.
QCoro::Task<> downloadToFile(QNetworkAccessManager &network, QUrl url, QFileDevice &file, qint64 expectedLength,
    std::function<void(qint64, qint64)> progress = {}, QObject *cancelToken = nullptr);
