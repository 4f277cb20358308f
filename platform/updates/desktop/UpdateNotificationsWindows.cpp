/*
 * Stands in for desktop notifications on Windows: the three tell methods pass their version to
 * notifyOnce(), which writes a debug line and returns an already finished result.
 */
#include "UpdateLogging.h"
#include "UpdateNotifications.h"

UpdateNotifications::UpdateNotifications(QSettings &settings, QString applicationName)
    : m_settings(settings)
    , m_applicationName(std::move(applicationName))
{
}

SentNotification UpdateNotifications::tellStaged(const QString &version, const QString &)
{
    return notifyOnce(version, {}, {});
}

SentNotification UpdateNotifications::tellInstalled(const QString &version, const QString &)
{
    return notifyOnce(version, {}, {});
}

SentNotification UpdateNotifications::tellCritical(const QString &version, const QString &)
{
    return notifyOnce(version, {}, {});
}

// Leaves m_settings alone, so no version is recorded as told and a repeated call logs again.
SentNotification UpdateNotifications::notifyOnce(const QString &version, const QString &, const QString &)
{
    qCDebug(lcUpdates, "No desktop notification of %s: Windows notifications are not built yet", qPrintable(version));
    return {};
}
