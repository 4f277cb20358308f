#include "OfflineNetworkAccess.h"

#include <QNetworkRequest>

QNetworkReply *OfflineNetworkAccessManager::createRequest(
    Operation operation, const QNetworkRequest &request, QIODevice *outgoingData)
{
    // A scheme no backend handles: Qt answers with ProtocolUnknownError, asynchronously as for
    // any failed request, without opening a connection.
    QNetworkRequest refused(request);
    refused.setUrl(QUrl(QStringLiteral("solvane-offline:refused")));
    return QNetworkAccessManager::createRequest(operation, refused, outgoingData);
}
