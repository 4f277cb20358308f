#pragma once

#include <QString>

// Swaps two folders in one atomic step: afterwards each path names what the other did, and no
// moment exists in which either path is missing. Throws UpdateException where the system cannot.
void exchangeFolders(const QString &first, const QString &second);

// Where an installation's versions live, for the application's folder `installFolder` (the
// running program's own). On Linux the folder itself is replaced, and its work folders sit beside
// it. On Windows each version has a folder of its own beside a launcher and the record that names
// the current one (platform/updates/launcher): what is installed is that whole folder, and the
// work folders sit inside it, on the versions' volume.
struct InstallPlace
{
    QString installation; // what one install at a time, and the shared-folder check, are about
    QString workParent; // where an install's work folder is made
    QString workPrefix; // how its name starts
};
InstallPlace installPlaceOf(const QString &installFolder);

// Why the system's way of putting a new version in place cannot serve `installFolder` (on
// Windows: a folder not started through its launcher's record), in words for the person; empty
// when it can.
QString whyPlaceIsRefused(const QString &installFolder);

// Puts the verified new version `unpacked` in the place of the one in `installFolder`, so that a
// cut at any moment leaves one of the two whole and the next start runs the new one, and returns
// the folder that holds the new version now. On Linux the two folders are exchanged (the work
// folder then holds the old version); on Windows `unpacked` becomes a version folder of its own
// and the record is replaced, the running version untouched. `syncsToDisk` makes it durable in
// order. Throws UpdateException; nothing has changed then.
QString putNewVersionInPlace(const QString &unpacked, const QString &installFolder, bool syncsToDisk);

// Removes the versions of the installation that no record names and no process runs (on Windows;
// on Linux the previous version goes with its install's work folder). Never follows a link. On
// Windows a release kept for a later run, which an install cut short had moved out to a version
// folder, goes back into its work folder instead.
void removeUnusedVersions(const QString &installFolder);
