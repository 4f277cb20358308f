/*
 * Builds the identity from the platform chosen at compile time and the values Qt reports at run
 * time; a target that is neither Windows nor macOS is labelled linux.
 */
#include "SystemIdentity.h"

#include <QOperatingSystemVersion>
#include <QSysInfo>

SystemIdentity SystemIdentity::current()
{
#if defined(Q_OS_WIN)
    const QOperatingSystemVersion windows = QOperatingSystemVersion::current();
    return {
        QStringLiteral("windows"),
        QStringLiteral("%1.%2.%3").arg(windows.majorVersion()).arg(windows.minorVersion()).arg(windows.microVersion())
    };
#elif defined(Q_OS_MACOS)
    return { QStringLiteral("macos"), QOperatingSystemVersion::current().name() };
#else
    return { QStringLiteral("linux"), QSysInfo::kernelVersion() };
#endif
}
