/*
 * Runs configuration, then the shell, in one coroutine; engine and facility must outlive it.
 */
#include "Startup.h"

#include "Shell.h"

QCoro::Task<> startUp(QQmlApplicationEngine &engine, Solvane::UpdateFacility &facility, QString feedAddress)
{
    co_await configureUpdates(facility, feedAddress);
    startShell(engine);
}
