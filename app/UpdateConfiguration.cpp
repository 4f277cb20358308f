#include "UpdateConfiguration.h"

#include "UpdateFacility.h"

#include <QUrl>

QCoro::Task<> configureUpdates(UpdateFacility &facility, QString feedAddress)
{
    co_await facility.setFeedAddress(QUrl(feedAddress, QUrl::StrictMode));
    co_await facility.checkNow(false);
    co_await facility.setCheckInterval(updateCheckIntervalSeconds);
}
