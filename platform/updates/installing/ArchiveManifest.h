#pragma once

#include "InstallManifest.h"

#include <optional>
#include <QString>

// What a release archive says of itself, for the publisher's tool to check before it signs one:
// the manifest at its top, as clients read it once the archive is unpacked, and whether the
// program that manifest names is in the archive as a regular file its owner may run.
struct ArchiveManifest
{
    std::optional<InstallManifest> manifest; // none where no solvane-manifest.json is at the top
    bool holdsProgram = false;
};

// Reads the archive (a .tar.xz, .tar.gz or any archive libarchive reads) open at `descriptor`,
// from where the descriptor stands (a file just opened: its start). Only a regular file named
// solvane-manifest.json or ./solvane-manifest.json is the manifest, and one of more than
// InstallManifest::kLargestSize is refused. Throws UpdateException, naming `archivePath`, when the
// archive cannot be read or its manifest is not readable.
ArchiveManifest readArchiveManifest(int descriptor, const QString &archivePath);
