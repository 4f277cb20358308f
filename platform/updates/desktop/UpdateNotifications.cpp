#include "UpdateNotifications.h"

#include "UpdateLogging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>

namespace {
// The version the person was last told of.
const QString kNotifiedVersionKey = QStringLiteral("updates/notifiedVersion");
constexpr int kNotificationTimeoutMs = 2000;
} // namespace

UpdateNotifications::UpdateNotifications(QSettings &settings, QString applicationName)
    : m_settings(settings)
    , m_applicationName(std::move(applicationName))
{
}

QDBusPendingCall UpdateNotifications::tellStaged(const QString &version, const QString &displayVersion)
{
    return notifyOnce(version,
        //: A desktop notification's title: %1 is the application's name, %2 the new version
        QCoreApplication::translate("UpdateNotification", "%1 %2 is ready").arg(m_applicationName, displayVersion),
        //: %1 is the application's name
        QCoreApplication::translate("UpdateNotification", "The update is installed when you quit %1.")
            .arg(m_applicationName.toHtmlEscaped()));
}

QDBusPendingCall UpdateNotifications::tellInstalled(const QString &version, const QString &displayVersion)
{
    return notifyOnce(version,
        //: A desktop notification's title: %1 is the application's name, %2 the new version
        QCoreApplication::translate("UpdateNotification", "%1 was updated to version %2")
            .arg(m_applicationName, displayVersion),
        QCoreApplication::translate("UpdateNotification", "The update that was ready has been installed."));
}

QDBusPendingCall UpdateNotifications::tellCritical(const QString &version, const QString &displayVersion)
{
    return notifyOnce(version,
        //: A desktop notification's title: %1 is the application's name
        QCoreApplication::translate("UpdateNotification", "A critical update for %1").arg(m_applicationName),
        //: %1 is the new version
        QCoreApplication::translate(
            "UpdateNotification", "Version %1 fixes a critical problem. Install it as soon as you can.")
            .arg(displayVersion.toHtmlEscaped()));
}

// The summary is plain text; the body may be read as markup (servers with "body-markup" render
// <a>, <img> and the like), so what it quotes, the feed's version text among it, comes escaped.
QDBusPendingCall UpdateNotifications::notifyOnce(const QString &version, const QString &summary, const QString &body)
{
    if (m_settings.value(kNotifiedVersionKey).toString() == version)
        return QDBusPendingCall::fromError(QDBusError());
    m_settings.setValue(kNotifiedVersionKey, version);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QDBusPendingCall::fromError(QDBusError());
    QDBusMessage notify = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    QVariantMap hints;
    // The desktop shows the application's name and icon from its entry, and groups by it.
    if (const QString entry = QGuiApplication::desktopFileName(); !entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    notify << m_applicationName << uint(0) << QString() << summary << body << QStringList() << hints << int(-1);
    QDBusPendingCall call = bus.asyncCall(notify, kNotificationTimeoutMs);
    auto *watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher *finished) {
        if (finished->isError())
            qCDebug(
                lcUpdatesInstall, "The desktop showed no notification: %s", qPrintable(finished->error().message()));
        finished->deleteLater();
    });
    return call;
}
