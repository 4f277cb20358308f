#include "UpdateConfiguration.h"

#include <functional>
#include <QUrl>
#include <SolvaneUpdates/UpdateFacility.h>

namespace {

// The facility's calls return at once, false when they refuse; awaited, a refusal ends the
// start-up routine where it happens, with the facility's reason.
QCoro::Task<> call(Solvane::UpdateFacility &facility, std::function<bool()> facilityCall)
{
    if (!facilityCall())
        throw UpdateCallRefused(facility.errorString().toStdString());
    co_return;
}

} // namespace

QCoro::Task<> configureUpdates(Solvane::UpdateFacility &facility, QString feedAddress)
{
    co_await call(facility, [&] { return facility.setFeedAddress(QUrl(feedAddress, QUrl::StrictMode)); });
    co_await call(facility, [&] { return facility.checkNow(Solvane::UpdateFacility::CheckMode::Foreground); });
    co_await call(facility, [&] { return facility.setCheckInterval(updateCheckIntervalSeconds); });
}
