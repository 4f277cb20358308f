#pragma once

#include "BuildSettings.h"

#include <QCoroTask>
#include <QString>
#include <stdexcept>

namespace Solvane {
class UpdateFacility;
}

// The application's appcast feed, fixed when it is built.
inline const QString updateFeedAddress = BuildSettings::updateServer() + QStringLiteral("/dist/appcast.xml");
inline constexpr qint64 updateCheckIntervalSeconds = 3600;

// A call the facility refused; it leaves start-up, and main with it.
class UpdateCallRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Points the facility at the feed, has it check at once with its own dialogs, and sets its
// hourly checks: each call awaited before the next, none of them guarded.
QCoro::Task<> configureUpdates(Solvane::UpdateFacility &facility, QString feedAddress = updateFeedAddress);
