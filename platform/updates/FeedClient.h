#pragma once

#include <chrono>
#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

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
