#include "Startup.h"

#include "Shell.h"

QCoro::Task<> startUp(QQmlApplicationEngine &engine, UpdateFacility &facility, QString feedAddress)
{
    co_await configureUpdates(facility, feedAddress);
    startShell(engine);
}
