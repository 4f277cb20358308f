#include "Clock.h"
#include "EngineEvent.h"
#include "KeyList.h"
#include "LibraryTranslation.h"
#include "SignalToTheHost.h"
#include "SignatureCheck.h"
#include "TerminationSignals.h"
#include "UpdateEngine.h"
#include "UpdateLogging.h"
#include "UpdatePromptDriver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <SolvaneUpdates/UpdateFacility.h>

#if defined(Q_OS_WIN)
#include "DllSearch.h"
#endif

namespace Solvane {

namespace {

// The facility works with the application's event loop, timers and network: from its thread only.
// Empty where `call` may run; else why not.
QString whyNotFromHere(const char *call)
{
    if (!QCoreApplication::instance())
        return QCoreApplication::translate("UpdateCheck",
            "UpdateFacility::%1 needs the application object: make the "
            "QGuiApplication (or QCoreApplication) first")
            .arg(QLatin1String(call));
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return QCoreApplication::translate("UpdateCheck",
            "UpdateFacility::%1 was called from a thread other than the application's; "
            "call it from the thread that runs the application's event loop")
            .arg(QLatin1String(call));
    return {};
}

// The code a caller branches on for how the engine says a check or install failed.
UpdateFacility::Error errorOf(UpdateFailure failure)
{
    switch (failure) {
    case UpdateFailure::Network:
        return UpdateFacility::Error::NetworkError;
    case UpdateFailure::FeedInvalid:
        return UpdateFacility::Error::FeedInvalidError;
    case UpdateFailure::Signature:
        return UpdateFacility::Error::SignatureError;
    case UpdateFailure::StaleFeed:
        return UpdateFacility::Error::StaleFeedError;
    case UpdateFailure::Download:
        return UpdateFacility::Error::DownloadError;
    case UpdateFailure::Install:
        return UpdateFacility::Error::InstallError;
    }
    Q_UNREACHABLE();
}

} // namespace

struct UpdateFacility::Options::Later
{
    QPointer<QWindow> dialogParent;
    QByteArray keyList;
};

void UpdateFacility::Options::setDialogParent(QWindow *window)
{
    // Copied on write: copies of the options share what they have not changed.
    auto later = m_later ? std::make_shared<Later>(*m_later) : std::make_shared<Later>();
    later->dialogParent = window;
    m_later = std::move(later);
}

QWindow *UpdateFacility::Options::dialogParent() const
{
    return m_later ? m_later->dialogParent.data() : nullptr;
}

void UpdateFacility::Options::setKeyList(const QByteArray &document)
{
    auto later = m_later ? std::make_shared<Later>(*m_later) : std::make_shared<Later>();
    later->keyList = document;
    m_later = std::move(later);
}

QByteArray UpdateFacility::Options::keyList() const
{
    return m_later ? m_later->keyList : QByteArray();
}

struct UpdateFacility::Private : QObject
{
    SystemClock clock;
    std::unique_ptr<QSettings> ownSettings;
    std::unique_ptr<UpdateEngine> engine; // none where the facility was refused its options
    QString refusedOptions; // why, then
    std::unique_ptr<UpdatePrompt> idlePrompt; // the prompt of a facility without an engine
    Error error = Error::NoError;
    QString errorString;
    QUrl feedAddress;
    qint64 checkInterval = 0; // the schedule's at the start
    // The engine's state as last told, so that each notify signal comes once, when its value changes.
    bool toldChecking = false;
    QString toldStagedVersion;

    // Sets error() and errorString(), notifying what changed, on behalf of `facility`.
    void setError(UpdateFacility &facility, Error code, const QString &message)
    {
        const bool codeChanged = code != error;
        const bool messageChanged = message != errorString;
        error = code;
        errorString = message;
        // A slot may delete the facility: nothing more is said then.
        const QPointer<UpdateFacility> self(&facility);
        if (codeChanged)
            emit facility.errorChanged();
        if (self && messageChanged)
            emit facility.errorStringChanged();
    }

    // Tells what changed of the engine's state since it was last told. False where a slot
    // deleted the facility meanwhile.
    bool notifyStateChanges(UpdateFacility &facility)
    {
        // Also from signals of the engine's that it emits with its own code still on the stack.
        const SignalToTheHost emitting;
        const QPointer<UpdateFacility> self(&facility);
        if (const bool checking = engine->isChecking(); checking != toldChecking) {
            toldChecking = checking;
            emit facility.checkingChanged();
        }
        if (!self)
            return false;
        if (const QString staged = engine->stagedVersion(); staged != toldStagedVersion) {
            toldStagedVersion = staged;
            emit facility.stagedVersionChanged();
        }
        return self;
    }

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
#if defined(Q_OS_WIN)
    // Before the facility loads anything (the dialogs' Qt Quick, a TLS backend): DLLs from the
    // program's folder and System32 only, whatever the application did before.
    restrictDllSearchToProgramAndSystem();
#endif
    QString refused = whyNotFromHere("UpdateFacility");
    if (refused.isEmpty()) {
        // Before any text of the facility is made, in the language those texts are shown in.
        installLibraryTranslation();
    }
    if (refused.isEmpty() && !options.publicKey.isEmpty()) {
        if (const QString why = whyPublicKeyIsUnusable(options.publicKey); !why.isEmpty())
            refused = QCoreApplication::translate(
                "UpdateCheck", "The update key in UpdateFacility::Options::publicKey is refused: %1")
                          .arg(why);
    }
    if (refused.isEmpty() && !options.keyList().isEmpty()) {
        if (!options.publicKey.isEmpty())
            refused = QCoreApplication::translate("UpdateCheck",
                "UpdateFacility::Options has both a public key and a key list: set the key list only (its "
                "release keys sign what the one key signed)");
        else {
            try {
                readTrustedKeyList(options.keyList());
            } catch (const UpdateException &error) {
                refused = QCoreApplication::translate(
                    "UpdateCheck", "The key list in UpdateFacility::Options::setKeyList() is refused: %1")
                              .arg(error.message());
            }
        }
    }
    if (!refused.isEmpty()) {
        // Nothing runs; every call is refused with this reason.
        qCWarning(lcUpdates, "%s", qPrintable(refused));
        d->refusedOptions = refused;
        d->error = Error::CallRefusedError;
        d->errorString = refused;
        d->idlePrompt.reset(UpdatePromptDriver::make(options.applicationName, options.runningVersion));
        return;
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
    engineOptions.keyList = options.keyList();
    if (options.publicKey.isEmpty() && engineOptions.keyList.isEmpty())
        qCWarning(lcUpdates,
            "Updates are not verified: no public key is set, so feeds are read unsigned and updates are only "
            "announced, never installed. Set UpdateFacility::Options::setKeyList() to the publisher's "
            "key list, or Options::publicKey to the key from solvane-release keygen.");
    engineOptions.channels = options.channels;
    engineOptions.installFolder = options.installFolder;
    engineOptions.relaunch = options.relaunch;
    engineOptions.showDialogs = options.showDialogs;
    engineOptions.seedColor = options.seedColor;
    engineOptions.dialogParent = options.dialogParent();
    engineOptions.cacheFolder = options.cacheFolder;
    // The session's end (and any other request to end) is a quit, so a staged update is swapped
    // in then too.
    if (options.quitOnTerminationSignals)
        quitApplicationOnTerminationSignals();
    d->engine = std::make_unique<UpdateEngine>(d->clock, settings, engineOptions);
    connect(d->engine.get(), &UpdateEngine::eventOccurred, this, [this](EngineEvent engineEvent) {
        const Event event = facilityEvent(engineEvent);
        // The properties first, then the event that tells why they changed. A slot may delete the
        // facility: nothing more is said then.
        const QPointer<UpdateFacility> self(this);
        if (!d->notifyStateChanges(*this))
            return;
        const Error code = errorOf(d->engine->lastFailure());
        if (event == Event::Error)
            d->setError(*this, code, d->engine->lastError());
        if (!self)
            return;
        emit eventOccurred(event);
        if (self)
            emit updateEvent(eventName(event));
        if (self && event == Event::Error)
            emit errorOccurred(code, d->errorString);
        if (self && event == Event::Error)
            emit error(d->errorString);
    });
    // A cancelled check ends without an event; a staging of its own may end without one too.
    connect(d->engine.get(), &UpdateEngine::checkingChanged, this, [this] { d->notifyStateChanges(*this); });
    connect(d->engine.get(), &UpdateEngine::quietStagingEnded, this, [this] { d->notifyStateChanges(*this); });
    connect(d->engine->prompt(), &UpdatePrompt::changed, this, [this] { d->notifyStateChanges(*this); });
    // A release staged by a run that ended without installing it goes in before anything shows;
    // one staged and kept, for the quit, is there from the start.
    d->engine->installKeptUpdate();
    d->toldStagedVersion = d->engine->stagedVersion();
}

UpdateFacility::~UpdateFacility()
{
    if (!d->engine)
        return;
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

template <typename Call> bool UpdateFacility::take(const char *name, Call call)
{
    // From another thread, nothing of the facility's is touched: the refusal is only logged.
    if (const QString why = whyNotFromHere(name); !why.isEmpty()) {
        qCWarning(lcUpdates, "%s", qPrintable(why));
        return false;
    }
    QString refused = d->refusedOptions;
    if (refused.isEmpty()) {
        try {
            call(*d->engine);
            return true;
        } catch (const UpdateException &refusal) {
            refused = refusal.message();
        }
    }
    // Logged too: an application that handles no error() still sees why with the category on.
    qCWarning(lcUpdates, "%s was refused: %s", name, qPrintable(refused));
    const SignalToTheHost emitting;
    const QPointer<UpdateFacility> self(this);
    d->setError(*this, Error::CallRefusedError, refused);
    if (self)
        emit errorOccurred(Error::CallRefusedError, refused);
    if (self)
        emit error(refused);
    return false;
}

bool UpdateFacility::setFeedAddress(const QUrl &address)
{
    return take("setFeedAddress", [&](UpdateEngine &engine) {
        engine.setFeedAddress(address);
        if (address != d->feedAddress) {
            d->feedAddress = address;
            const SignalToTheHost emitting;
            emit feedAddressChanged();
        }
    });
}

bool UpdateFacility::checkNow(CheckMode mode)
{
    return take("checkNow", [&](UpdateEngine &engine) { engine.checkNow(mode == CheckMode::Background); });
}

bool UpdateFacility::checkNow(bool background)
{
    return checkNow(background ? CheckMode::Background : CheckMode::Foreground);
}

bool UpdateFacility::setCheckInterval(qint64 seconds)
{
    return take("setCheckInterval", [&](UpdateEngine &engine) {
        engine.setCheckInterval(seconds);
        if (seconds != d->checkInterval) {
            d->checkInterval = seconds;
            const SignalToTheHost emitting;
            emit checkIntervalChanged();
        }
    });
}

QString UpdateFacility::errorString() const
{
    return d->errorString;
}

UpdateFacility::Error UpdateFacility::error() const
{
    return d->error;
}

QUrl UpdateFacility::feedAddress() const
{
    return d->feedAddress;
}

qint64 UpdateFacility::checkInterval() const
{
    return d->checkInterval;
}

QString UpdateFacility::eventName(Event event)
{
    return facilityEventName(event);
}

UpdatePrompt *UpdateFacility::prompt() const
{
    return d->engine ? d->engine->prompt() : d->idlePrompt.get();
}

bool UpdateFacility::isChecking() const
{
    return d->engine && d->engine->isChecking();
}

QString UpdateFacility::stagedVersion() const
{
    return d->engine ? d->engine->stagedVersion() : QString();
}

} // namespace Solvane
