#include "Clock.h"
#include "TerminationSignals.h"
#include "UpdateEngine.h"

#include <QCoreApplication>
#include <QSettings>
#include <SolvaneUpdates/UpdateFacility.h>

namespace Solvane {

struct UpdateFacility::Private
{
    SystemClock clock;
    std::unique_ptr<QSettings> ownSettings;
    std::unique_ptr<UpdateEngine> engine;
};

UpdateFacility::UpdateFacility(const Options &options, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    if (!options.settings)
        d->ownSettings = std::make_unique<QSettings>();
    QSettings &settings = options.settings ? *options.settings : *d->ownSettings;
    UpdateEngine::Options engineOptions;
    engineOptions.applicationName
        = options.applicationName.isEmpty() ? QCoreApplication::applicationName() : options.applicationName;
    engineOptions.runningVersion
        = options.runningVersion.isEmpty() ? QCoreApplication::applicationVersion() : options.runningVersion;
    engineOptions.publicKey = options.publicKey;
    if (options.publicKey.isEmpty())
        qWarning("Updates are not verified: no public key is set, so feeds are read unsigned and updates are only "
                 "announced, never installed. Set UpdateFacility::Options::publicKey to the key from "
                 "solvane-release keygen.");
    engineOptions.channels = options.channels;
    engineOptions.installRoot = options.installFolder;
    engineOptions.relaunch = options.relaunch;
    engineOptions.showDialogs = options.showDialogs;
    engineOptions.seedColor = options.seedColor;
    engineOptions.cacheFolder = options.cacheFolder;
    // The session's end (and any other request to end) is a quit, so a staged update is swapped
    // in then too.
    if (options.quitOnTerminationSignals)
        quitApplicationOnTerminationSignals();
    d->engine = std::make_unique<UpdateEngine>(d->clock, settings, engineOptions);
    connect(d->engine.get(), &UpdateEngine::updateEvent, this, &UpdateFacility::updateEvent);
    // A release staged by a run that ended without installing it goes in before anything shows.
    d->engine->installKeptUpdate();
}

UpdateFacility::~UpdateFacility() = default;

void UpdateFacility::setFeedAddress(const QUrl &address)
{
    d->engine->setFeedAddress(address);
}

void UpdateFacility::checkNow(bool background)
{
    d->engine->checkNow(background);
}

void UpdateFacility::setCheckInterval(qint64 seconds)
{
    d->engine->setCheckInterval(seconds);
}

UpdatePrompt *UpdateFacility::prompt() const
{
    return d->engine->prompt();
}

bool UpdateFacility::isChecking() const
{
    return d->engine->isChecking();
}

QString UpdateFacility::stagedVersion() const
{
    return d->engine->stagedVersion();
}

} // namespace Solvane
