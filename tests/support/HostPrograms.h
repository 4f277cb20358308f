#pragma once

#include <QDir>
#include <QString>

// The host's programs a test starts (openssl, nginx, sh), and the paths it hands them. On Linux,
// as they are. Under Wine, a Windows test starts the host's Linux programs by their path on Wine's
// Z: drive (Wine runs a Linux program that CreateProcess is given), and gives them the host's paths:
// Z: is the host's root, C: the test prefix's drive_c (SOLVANE_WINE_DRIVE_C, which the test
// launcher sets).
inline QString hostProgram(const QString &path)
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Z:") + path;
#else
    return path;
#endif
}

inline QString hostPath(const QString &path)
{
#if defined(Q_OS_WIN)
    const QString cleaned = QDir::fromNativeSeparators(path);
    if (cleaned.startsWith(QLatin1String("Z:/"), Qt::CaseInsensitive))
        return cleaned.mid(2);
    if (cleaned.startsWith(QLatin1String("C:/"), Qt::CaseInsensitive))
        return qEnvironmentVariable("SOLVANE_WINE_DRIVE_C") + cleaned.mid(2);
    return cleaned;
#else
    return path;
#endif
}
