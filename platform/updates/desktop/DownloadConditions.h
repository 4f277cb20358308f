#pragma once

#include "DesktopState.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

// Whether an automatic download may start now, on the word of the desktop's services on the system
// bus: the network's metering (NetworkManager), the power profile (power-profiles-daemon) and the battery (UPower).
// Nothing is asked before the first automatic download, and nothing blocks: a service that is absent or slow counts as
// unknown.
class DownloadConditions : public QObject
{
    Q_OBJECT

public:
    explicit DownloadConditions(QObject *parent = nullptr);

    QCoro::Task<DesktopState> readState();
    // Why an automatic download waits now (for the log); empty when it may start. After a wait the
    // services are watched, and cleared() tells once the reason has gone.
    QCoro::Task<QString> whyDownloadsWait();

signals:
    void cleared();

private:
    void watch();
    void unwatch();
    void connectWatch(bool connecting);
    QCoro::Task<> reconsider();
    Q_SLOT void somethingChanged();

    bool m_watching = false;
    bool m_reconsidering = false;
    QTimer m_settle; // gathers a burst of changes into one reading
};
