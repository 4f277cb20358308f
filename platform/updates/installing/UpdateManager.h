#pragma once

#include <QProcessEnvironment>
#include <QString>

// Who keeps an installation up to date when it is not this facility: inside a Flatpak or a Snap
// their own updates replace the whole application, and files that the system's package manager
// owns are updated by it. The facility then downloads nothing and says where updates come from.
enum class UpdateManager { None, Flatpak, Snap, SystemPackages };

// The manager of the application in `installFolder`, run with `environment`. `rootFolder` is where
// the file system starts: "/", or a test's own folder holding what a sandbox would. Asks dpkg
// (dpkg-query) about the folder: it runs a program, so call it off the UI thread.
UpdateManager updateManagerOf(const QString &installFolder,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
    const QString &rootFolder = QStringLiteral("/"));

// Where updates of `applicationName` come from under `manager`, as a person reads it; empty for None.
QString whereUpdatesComeFrom(UpdateManager manager, const QString &applicationName);
