#include "UpdateConfiguration.h"

#include <functional>
#include <QUrl>
#include <SolvaneUpdates/UpdateFacility.h>

namespace {

// The facility's calls return at once and throw when they refuse; awaited, a refusal ends the
// start-up routine where it happens.
QCoro::Task<> call(std::function<void()> facilityCall)
{
    facilityCall();
    co_return;
}

} // namespace

QCoro::Task<> configureUpdates(Solvane::UpdateFacility &facility, QString feedAddress)
{
    co_await call([&] { facility.setFeedAddress(QUrl(feedAddress, QUrl::StrictMode)); });
    co_await call([&] { facility.checkNow(false); });
    co_await call([&] { facility.setCheckInterval(updateCheckIntervalSeconds); });
}
