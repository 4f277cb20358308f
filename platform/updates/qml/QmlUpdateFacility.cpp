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
    m_facilityErrorString = m_facility->errorString();
    m_keyListRefused = keyListRefused;
    if (!m_keyListRefused.isEmpty())
        refuse(m_keyListRefused);

    connect(m_facility, &UpdateFacility::eventOccurred, this, [this](UpdateFacility::Event event) {
        refreshState();
        emit eventOccurred(static_cast<Event>(event));
    });
    connect(m_facility, &UpdateFacility::updateEvent, this, &QmlUpdateFacility::updateEvent);
    connect(m_facility, &UpdateFacility::error, this, [this](const QString &message) {
        m_facilityErrorString = m_facility->errorString();
        reportError(message);
    });
    connect(m_facility->prompt(), &Solvane::UpdatePrompt::changed, this, &QmlUpdateFacility::refreshState);
    emit promptChanged();
    refreshState();
    // A facility that refuses everything (an unusable key, say) says why before any call.
    if (m_keyListRefused.isEmpty() && !m_facility->errorString().isEmpty())
        reportError(m_facility->errorString());
    if (!m_feedAddress.isEmpty())
        applyFeedAddress();
    if (m_checkInterval != -1)
        applyCheckInterval();
}

void QmlUpdateFacility::setFeedAddress(const QUrl &address)
{
    if (address == m_feedAddress)
        return;
    m_feedAddress = address;
    emit feedAddressChanged();
    if (m_facility)
        applyFeedAddress();
}

void QmlUpdateFacility::setCheckInterval(int seconds)
{
    if (seconds == m_checkInterval)
        return;
    m_checkInterval = seconds;
    emit checkIntervalChanged();
    if (m_facility)
        applyCheckInterval();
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

bool QmlUpdateFacility::checkNow(bool background)
{
    if (!m_facility) {
        refuse(tr("The update facility is made when its declaration is complete; check from then on "
                  "(in Component.onCompleted, say)."));
        return false;
    }
    return !refusedForTheKeyList() && m_facility->checkNow(background);
}

Solvane::UpdatePrompt *QmlUpdateFacility::prompt() const
{
    return m_facility ? m_facility->prompt() : nullptr;
}

void QmlUpdateFacility::refuse(const QString &message)
{
    // Logged as the facility logs its own refusals, so that it shows where no one handles error().
    qCWarning(lcQmlUpdates, "%s", qPrintable(message));
    reportError(message);
}

void QmlUpdateFacility::reportError(const QString &message)
{
    setErrorString(message);
    emit error(message);
}

void QmlUpdateFacility::setErrorString(const QString &message)
{
    if (message == m_errorString)
        return;
    m_errorString = message;
    emit errorStringChanged();
}

void QmlUpdateFacility::refreshState()
{
    if (!m_facility)
        return;
    if (const bool checking = m_facility->isChecking(); checking != m_checking) {
        m_checking = checking;
        emit checkingChanged();
    }
    if (const QString staged = m_facility->stagedVersion(); staged != m_stagedVersion) {
        m_stagedVersion = staged;
        emit stagedVersionChanged();
    }
    // The facility sets its reason before the error event, and tells it by error() after the
    // event: read here, it is current in the event's handlers too.
    if (const QString reason = m_facility->errorString(); reason != m_facilityErrorString) {
        m_facilityErrorString = reason;
        setErrorString(reason);
    }
}
