#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QUrl>
#include <SolvaneUpdates/UpdateFacility.h>

// The update facility as QML declares it. The options are properties, read when the declaration is
// complete, which is when the facility is made; feedAddress and checkInterval are applied then and
// again on every change. The facility's state is its properties, forwarded with their notify
// signals. A refused call or value sets error and errorString and emits errorOccurred() and
// error(): nothing is thrown into QML.
class QmlUpdateFacility : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(UpdateFacility)

    // The options (Solvane::UpdateFacility::Options), read once, when the facility is made.
    Q_PROPERTY(QString publicKey MEMBER m_publicKey NOTIFY optionsChanged)
    // Or the publisher's key list the application trusts (Options::setKeyList), as a file: a
    // resource ("qrc:/keys/1.json") or a local file; read when the facility is made.
    Q_PROPERTY(QUrl keyListFile MEMBER m_keyListFile NOTIFY optionsChanged)
    Q_PROPERTY(QString runningVersion MEMBER m_runningVersion NOTIFY optionsChanged)
    Q_PROPERTY(QString applicationName MEMBER m_applicationName NOTIFY optionsChanged)
    Q_PROPERTY(QStringList channels MEMBER m_channels NOTIFY optionsChanged)
    Q_PROPERTY(QString installFolder MEMBER m_installFolder NOTIFY optionsChanged)
    Q_PROPERTY(bool relaunch MEMBER m_relaunch NOTIFY optionsChanged)
    Q_PROPERTY(bool showDialogs MEMBER m_showDialogs NOTIFY optionsChanged)
    Q_PROPERTY(QColor seedColor MEMBER m_seedColor NOTIFY optionsChanged)
    Q_PROPERTY(bool quitOnTerminationSignals MEMBER m_quitOnTerminationSignals NOTIFY optionsChanged)
    Q_PROPERTY(QString cacheFolder MEMBER m_cacheFolder NOTIFY optionsChanged)

    // The feed's address: as declared until the facility is made, then as it accepted it (a refused
    // one leaves it on the one before).
    Q_PROPERTY(QUrl feedAddress READ feedAddress WRITE setFeedAddress NOTIFY feedAddressChanged)
    // Seconds between scheduled checks, in the same way; -1 (unset) until the facility is made,
    // which then starts without scheduled checks (0). (The longest interval, 366 days, fits an int.)
    Q_PROPERTY(int checkInterval READ checkInterval WRITE setCheckInterval NOTIFY checkIntervalChanged)

    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(QString stagedVersion READ stagedVersion NOTIFY stagedVersionChanged)
    // The facility's, or this object's own refusal where that came last.
    Q_PROPERTY(Error error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    // Null until the declaration is complete.
    Q_PROPERTY(Solvane::UpdatePrompt *prompt READ prompt NOTIFY promptChanged)

public:
    // Solvane::UpdateFacility's enums by the names QML reads (UpdateFacility.UpdateAvailable,
    // UpdateFacility.NetworkError), with their values. Scoped, so that Event's Error and the enum
    // Error do not meet in C++; QML reads the values unscoped too.
    enum class Event {
        CheckingForUpdate = static_cast<int>(Solvane::UpdateFacility::Event::CheckingForUpdate),
        UpdateAvailable = static_cast<int>(Solvane::UpdateFacility::Event::UpdateAvailable),
        UpdateNotAvailable = static_cast<int>(Solvane::UpdateFacility::Event::UpdateNotAvailable),
        Error = static_cast<int>(Solvane::UpdateFacility::Event::Error),
        DeltaUpdate = static_cast<int>(Solvane::UpdateFacility::Event::DeltaUpdate),
        FullUpdate = static_cast<int>(Solvane::UpdateFacility::Event::FullUpdate),
        UpdateDownloaded = static_cast<int>(Solvane::UpdateFacility::Event::UpdateDownloaded),
        BeforeQuitForUpdate = static_cast<int>(Solvane::UpdateFacility::Event::BeforeQuitForUpdate),
    };
    Q_ENUM(Event)
    enum class CheckMode {
        Foreground = static_cast<int>(Solvane::UpdateFacility::CheckMode::Foreground),
        Background = static_cast<int>(Solvane::UpdateFacility::CheckMode::Background),
    };
    Q_ENUM(CheckMode)
    enum class Error {
        NoError = static_cast<int>(Solvane::UpdateFacility::Error::NoError),
        CallRefusedError = static_cast<int>(Solvane::UpdateFacility::Error::CallRefusedError),
        NetworkError = static_cast<int>(Solvane::UpdateFacility::Error::NetworkError),
        FeedInvalidError = static_cast<int>(Solvane::UpdateFacility::Error::FeedInvalidError),
        SignatureError = static_cast<int>(Solvane::UpdateFacility::Error::SignatureError),
        StaleFeedError = static_cast<int>(Solvane::UpdateFacility::Error::StaleFeedError),
        DownloadError = static_cast<int>(Solvane::UpdateFacility::Error::DownloadError),
        InstallError = static_cast<int>(Solvane::UpdateFacility::Error::InstallError),
    };
    Q_ENUM(Error)

    explicit QmlUpdateFacility(QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    QUrl feedAddress() const;
    void setFeedAddress(const QUrl &address);
    int checkInterval() const;
    void setCheckInterval(int seconds);

    // Starts a check (Solvane::UpdateFacility::checkNow); false, with errorString, where refused.
    // Foreground is 0 and Background 1, so that the older checkNow(true) and checkNow(false) mean
    // what they meant whichever of the two QML calls.
    Q_INVOKABLE bool checkNow(QmlUpdateFacility::CheckMode mode);
    Q_INVOKABLE bool checkNow(bool background);

    bool checking() const;
    QString stagedVersion() const;
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    Solvane::UpdatePrompt *prompt() const;

signals:
    void optionsChanged();
    void feedAddressChanged();
    void checkIntervalChanged();
    void checkingChanged();
    void stagedVersionChanged();
    void errorChanged();
    void errorStringChanged();
    void promptChanged();
    void eventOccurred(QmlUpdateFacility::Event event);
    void updateEvent(const QString &name);
    void errorOccurred(QmlUpdateFacility::Error error, const QString &message);
    // As errorOccurred(), without the code; for QML written before it.
    void error(const QString &message);

private:
    void applyFeedAddress();
    void applyCheckInterval();
    // A refusal of this object's own: logged, then reported.
    void refuse(const QString &message);
    // Sets error and errorString and emits errorOccurred() and error(); the facility logs what it
    // refuses itself.
    void reportError(Error code, const QString &message);
    // Where the key list could not be read, reports that and returns true: the facility refuses
    // everything then, and its own reason would hide this first cause.
    bool refusedForTheKeyList();
    void setError(Error code, const QString &message);
    // Takes the facility's error and errorString as they are now.
    void followFacilityError();

    QString m_publicKey;
    QUrl m_keyListFile;
    QString m_runningVersion;
    QString m_applicationName;
    QStringList m_channels;
    QString m_installFolder;
    bool m_relaunch = true;
    bool m_showDialogs = true;
    QColor m_seedColor;
    bool m_quitOnTerminationSignals = true;
    QString m_cacheFolder;
    QUrl m_feedAddress;
    int m_checkInterval = -1;

    QPointer<Solvane::UpdateFacility> m_facility; // made on componentComplete(); a child
    Error m_error = Error::NoError; // the facility's, or that of one of this object's own refusals
    QString m_errorString; // in the same way
    QString m_keyListRefused; // why keyListFile could not be read, if it could not
};
