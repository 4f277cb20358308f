#pragma once

#include <QSettings>
#include <QString>

#if defined(Q_OS_WIN)
// Windows' toast notifications need an AppUserModelID on a Start-menu shortcut, which the installer
// does not make yet: nothing is sent there (UpdateNotificationsWindows.cpp), and a call is done at once.
struct SentNotification
{
    void waitForFinished() { }
};
#else
#include <QDBusPendingCall>
// The call to the notification service, to wait for where the process is about to end.
using SentNotification = QDBusPendingCall;
#endif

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
    SentNotification tellStaged(const QString &version, const QString &displayVersion);
    SentNotification tellInstalled(const QString &version, const QString &displayVersion);
    SentNotification tellCritical(const QString &version, const QString &displayVersion);

private:
    SentNotification notifyOnce(const QString &version, const QString &summary, const QString &body);

    QSettings &m_settings;
    QString m_applicationName;
};
