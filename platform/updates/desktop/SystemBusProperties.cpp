/*
 * Asks a D-Bus object for all properties of one interface and suspends the caller until the reply,
 * an error or the timeout arrives. Every failure becomes nothing, with a debug line once a call
 * was made.
 */
#include "SystemBusProperties.h"

#include "UpdateLogging.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingReply>

// The strings are taken by value because the log line still needs them after the suspension.
QCoro::Task<std::optional<QVariantMap>> readProperties(
    QDBusConnection bus, QString service, QString path, QString interface)
{
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << interface;
    const QDBusPendingCall pending = bus.asyncCall(call, kDesktopServiceTimeoutMs);
    const QDBusPendingReply<QVariantMap> reply = co_await pending;
    if (reply.isError()) {
        qCDebug(lcUpdatesInstall, "%s did not tell its %s: %s", qPrintable(service), qPrintable(interface),
            qPrintable(reply.error().message()));
        co_return std::nullopt;
    }
    co_return reply.value();
}
