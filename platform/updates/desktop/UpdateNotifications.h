#pragma once

#include <QDBusPendingCall>
#include <QSettings>
#include <QString>

// Tells the person, through the desktop's notifications (org.freedesktop.Notifications on the
// session bus), of what an update did without a dialog: a version made ready or installed on its
// own, a critical one found by a scheduled check. Each version is told of once, across runs; with
// no notification service nothing is shown and nothing fails.
class UpdateNotifications
{
public:
    UpdateNotifications(QSettings &settings, QString applicationName);

    // Each returns the call to the service, to wait for where the process is about to end; an
    // invalid one when nothing was sent (told of already).
    QDBusPendingCall tellStaged(const QString &version, const QString &displayVersion);
    QDBusPendingCall tellInstalled(const QString &version, const QString &displayVersion);
    QDBusPendingCall tellCritical(const QString &version, const QString &displayVersion);

private:
    QDBusPendingCall notifyOnce(const QString &version, const QString &summary, const QString &body);

    QSettings &m_settings;
    QString m_applicationName;
};
