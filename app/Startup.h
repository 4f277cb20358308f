#pragma once

#include "UpdateConfiguration.h"

#include <QCoroTask>
#include <QQmlApplicationEngine>

namespace Solvane {
class UpdateFacility;
}

// The start-up story: configure the update facility, then start the shell. Each step is
// awaited before the next, and an error in one ends start-up there.
QCoro::Task<> startUp(
    QQmlApplicationEngine &engine, Solvane::UpdateFacility &facility, QString feedAddress = updateFeedAddress);
