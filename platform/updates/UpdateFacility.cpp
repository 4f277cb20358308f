#include "Clock.h"
#include "SignalToTheHost.h"
#include "SignatureCheck.h"
#include "TerminationSignals.h"
#include "UpdateEngine.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <SolvaneUpdates/UpdateFacility.h>

namespace Solvane {

namespace {

// The facility works with the application's event loop, timers and network: from its thread only.
void refuseOtherThreads(const char *call)
{
    if (!QCoreApplication::instance())
        throw UpdateError(QStringLiteral("UpdateFacility::%1 needs the application object: make the "
                                         "QGuiApplication (or QCoreApplication) first")
                              .arg(QLatin1String(call)));
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw UpdateError(QStringLiteral("UpdateFacility::%1 was called from a thread other than the application's; "
                                         "call it from the thread that runs the application's event loop")
                              .arg(QLatin1String(call)));
}

} // namespace

struct UpdateFacility::Private : QObject
{
    SystemClock clock;
    std::unique_ptr<QSettings> ownSettings;
    std::unique_ptr<UpdateEngine> engine;

    // A facility deleted from inside one of its own signals: the engine has abandoned its work,
    // and goes (with its clock and settings) once no signal of the facility runs any more and it
    // waits for nothing of its own; at the latest with the application object, its parent.
    void goOnceIdle()
    {
        if (!SignalToTheHost::isEmitting() && !engine->isWaitingForWork()) {
            delete this;
            return;
        }
        QTimer::singleShot(10, this, [this] { goOnceIdle(); });
    }
};

UpdateFacility::UpdateFacility(const Options &options, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    refuseOtherThreads("UpdateFacility");
    if (!options.publicKey.isEmpty()) {
        if (const QString why = whyPublicKeyIsUnusable(options.publicKey); !why.isEmpty())
            throw UpdateError(
                QStringLiteral("The update key in UpdateFacility::Options::publicKey is refused: %1").arg(why));
    }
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
    engineOptions.installFolder = options.installFolder;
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

UpdateFacility::~UpdateFacility()
{
    d->engine->disconnect(this);
    // Deleted from a slot of one of its own signals, or from the event loop its engine runs while
    // it waits for its work at the quit: the facility's code is still below on the stack, and
    // returns into the engine once this is done.
    if ((SignalToTheHost::isEmitting() || d->engine->isWaitingForWork()) && QCoreApplication::instance()
        && !QCoreApplication::closingDown() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        d->engine->retire();
        Private *retired = d.release();
        retired->setParent(QCoreApplication::instance());
        retired->goOnceIdle();
    }
}

void UpdateFacility::setFeedAddress(const QUrl &address)
{
    refuseOtherThreads("setFeedAddress");
    d->engine->setFeedAddress(address);
}

void UpdateFacility::checkNow(bool background)
{
    refuseOtherThreads("checkNow");
    d->engine->checkNow(background);
}

void UpdateFacility::setCheckInterval(qint64 seconds)
{
    refuseOtherThreads("setCheckInterval");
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
