#pragma once

#include <QString>

// Unpacks a .tar.gz (or any archive libarchive reads) into an empty folder, refusing anything
// that could reach outside it: absolute paths, "..", links that point out of the folder, hard
// links, device files and other special files, and more than `maximumBytes` unpacked.
// Throws UpdateError naming the first offending entry; what was unpacked so far stays for the
// caller to remove.
void extractArchiveSecurely(const QString &archivePath, const QString &destination, qint64 maximumBytes);
