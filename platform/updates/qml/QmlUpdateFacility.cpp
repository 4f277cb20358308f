#include "QmlUpdateFacility.h"

#include <QFile>
#include <QLoggingCategory>

using Solvane::UpdateFacility;

// The library's own category: an application that raises or silences solvane.updates sees these
// refusals with the facility's.
Q_LOGGING_CATEGORY(lcQmlUpdates, "solvane.updates")

QmlUpdateFacility::QmlUpdateFacility(QObject *parent)
    : QObject(parent)
{
    // The options are read once; a later change would silently do nothing, so it is refused.
    connect(this, &QmlUpdateFacility::optionsChanged, this, [this] {
        if (m_facility)
            refuse(tr("The update facility's options are read when it is made; set them in its declaration."));
    });
}

void QmlUpdateFacility::componentComplete()
{
    UpdateFacility::Options options;
    options.publicKey = m_publicKey.toLatin1();
    QString keyListRefused;
    if (!m_keyListFile.isEmpty()) {
        // A resource or a local file, and no larger than a key list may be: the facility reads it.
        const QString path = m_keyListFile.scheme() == u"qrc" ? u':' + m_keyListFile.path()
            : m_keyListFile.isLocalFile()                     ? m_keyListFile.toLocalFile()
                                                              : QString();
        QFile file(path);
        QByteArray document;
        if (path.isEmpty())
            keyListRefused = tr("The key list %1 cannot be read: give a resource (qrc:/…) or a local file")
                                 .arg(m_keyListFile.toString());
        else if (!file.open(QIODevice::ReadOnly))
            keyListRefused = tr("The key list %1 cannot be opened: %2; check the resource's path (qrc:/…) or the "
                                "file's")
                                 .arg(m_keyListFile.toString(), file.errorString());
        else if ((document = file.read(64 * 1024 + 1)).isEmpty())
            keyListRefused = tr("The key list %1 cannot be read: it is empty").arg(m_keyListFile.toString());
        // Never a facility without the key list it was meant to have, reading unsigned feeds: one
        // that is no key list makes it refuse every call, and this refusal, the first cause, is
        // what every call says.
        options.setKeyList(keyListRefused.isEmpty() ? document : QByteArrayLiteral("unreadable"));
    }
    options.runningVersion = m_runningVersion;
    options.applicationName = m_applicationName;
    options.channels = m_channels;
    options.installFolder = m_installFolder;
    options.relaunch = m_relaunch;
    options.showDialogs = m_showDialogs;
    options.seedColor = m_seedColor;
    options.quitOnTerminationSignals = m_quitOnTerminationSignals;
    options.cacheFolder = m_cacheFolder;
    m_facility = new UpdateFacility(options, this);
    m_keyListRefused = keyListRefused;
    if (!m_keyListRefused.isEmpty())
        refuse(m_keyListRefused);

    // The facility's state, as it notifies it: each property of its own, set before the event.
    connect(m_facility, &UpdateFacility::checkingChanged, this, &QmlUpdateFacility::checkingChanged);
    connect(m_facility, &UpdateFacility::stagedVersionChanged, this, &QmlUpdateFacility::stagedVersionChanged);
    connect(m_facility, &UpdateFacility::feedAddressChanged, this, &QmlUpdateFacility::feedAddressChanged);
    connect(m_facility, &UpdateFacility::checkIntervalChanged, this, &QmlUpdateFacility::checkIntervalChanged);
    connect(m_facility, &UpdateFacility::errorChanged, this, &QmlUpdateFacility::followFacilityError);
    connect(m_facility, &UpdateFacility::errorStringChanged, this, &QmlUpdateFacility::followFacilityError);
    connect(m_facility, &UpdateFacility::eventOccurred, this,
        [this](UpdateFacility::Event event) { emit eventOccurred(static_cast<Event>(event)); });
    connect(m_facility, &UpdateFacility::updateEvent, this, &QmlUpdateFacility::updateEvent);
    connect(m_facility, &UpdateFacility::errorOccurred, this,
        [this](UpdateFacility::Error code, const QString &message) { reportError(static_cast<Error>(code), message); });
    emit promptChanged();
    // What the facility starts with: a release kept for the quit, say.
    if (!m_facility->stagedVersion().isEmpty())
        emit stagedVersionChanged();
    // A facility that refuses everything (an unusable key, say) says why before any call.
    if (m_keyListRefused.isEmpty() && !m_facility->errorString().isEmpty())
        reportError(static_cast<Error>(m_facility->error()), m_facility->errorString());
    // The declared values go to the facility; from now on these properties are the facility's.
    if (!m_feedAddress.isEmpty())
        applyFeedAddress();
    if (m_checkInterval != -1)
        applyCheckInterval();
    if (m_facility->feedAddress() != m_feedAddress)
        emit feedAddressChanged();
    if (m_facility->checkInterval() != m_checkInterval)
        emit checkIntervalChanged();
}

QUrl QmlUpdateFacility::feedAddress() const
{
    return m_facility ? m_facility->feedAddress() : m_feedAddress;
}

void QmlUpdateFacility::setFeedAddress(const QUrl &address)
{
    if (address == feedAddress())
        return;
    m_feedAddress = address;
    // The facility tells its change, where it takes the address.
    if (m_facility)
        applyFeedAddress();
    else
        emit feedAddressChanged();
}

int QmlUpdateFacility::checkInterval() const
{
    return m_facility ? int(m_facility->checkInterval()) : m_checkInterval;
}

void QmlUpdateFacility::setCheckInterval(int seconds)
{
    if (seconds == checkInterval())
        return;
    m_checkInterval = seconds;
    if (m_facility)
        applyCheckInterval();
    else
        emit checkIntervalChanged();
}

bool QmlUpdateFacility::checking() const
{
    return m_facility && m_facility->isChecking();
}

QString QmlUpdateFacility::stagedVersion() const
{
    return m_facility ? m_facility->stagedVersion() : QString();
}

// The facility reports its refusals through error(), which reportError() passes on.
void QmlUpdateFacility::applyFeedAddress()
{
    if (!refusedForTheKeyList())
        (void)m_facility->setFeedAddress(m_feedAddress);
}

void QmlUpdateFacility::applyCheckInterval()
{
    if (!refusedForTheKeyList())
        (void)m_facility->setCheckInterval(m_checkInterval);
}

bool QmlUpdateFacility::refusedForTheKeyList()
{
    if (m_keyListRefused.isEmpty())
        return false;
    refuse(m_keyListRefused);
    return true;
}

bool QmlUpdateFacility::checkNow(CheckMode mode)
{
    if (!m_facility) {
        refuse(tr("The update facility is made when its declaration is complete; check from then on "
                  "(in Component.onCompleted, say)."));
        return false;
    }
    return !refusedForTheKeyList() && m_facility->checkNow(static_cast<UpdateFacility::CheckMode>(mode));
}

bool QmlUpdateFacility::checkNow(bool background)
{
    return checkNow(background ? CheckMode::Background : CheckMode::Foreground);
}

Solvane::UpdatePrompt *QmlUpdateFacility::prompt() const
{
    return m_facility ? m_facility->prompt() : nullptr;
}

void QmlUpdateFacility::refuse(const QString &message)
{
    // Logged as the facility logs its own refusals, so that it shows where no one handles error().
    qCWarning(lcQmlUpdates, "%s", qPrintable(message));
    reportError(Error::CallRefusedError, message);
}

void QmlUpdateFacility::reportError(Error code, const QString &message)
{
    setError(code, message);
    emit errorOccurred(code, message);
    emit error(message);
}

void QmlUpdateFacility::setError(Error code, const QString &message)
{
    const bool codeChanged = code != m_error;
    const bool messageChanged = message != m_errorString;
    m_error = code;
    m_errorString = message;
    if (codeChanged)
        emit errorChanged();
    if (messageChanged)
        emit errorStringChanged();
}

// The facility sets its reason before the event that tells of it: followed here, it is current
// in the event's handlers too.
void QmlUpdateFacility::followFacilityError()
{
    setError(static_cast<Error>(m_facility->error()), m_facility->errorString());
}
