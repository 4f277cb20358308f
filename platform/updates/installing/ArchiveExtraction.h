#pragma once

#include <QString>

// What one update may unpack to. A real application bundle stays far inside each bound.
struct ExtractionLimits
{
    qint64 maximumBytes = qint64(1024) * 1024 * 1024;
    qint64 maximumEntries = 20000;
    // Entry paths, in bytes and in folder levels: far below the system's own limit, so that
    // whatever is unpacked can be reached, checked and removed again by path.
    int longestPath = 1024;
    int deepestPath = 32;
};

// Unpacks a .tar.gz (or any archive libarchive reads) into an empty folder, refusing anything
// that could reach outside it: absolute paths, "..", links whose target, resolved against the
// unpacked tree (through any chain of links), leaves the folder or does not exist, hard links,
// device files and other special files, and anything past the limits.
// Throws UpdateException naming the first offending entry; what was unpacked so far stays for the
// caller to remove.
void extractArchiveSecurely(const QString &archivePath, const QString &destination, ExtractionLimits limits = {});

// Why an entry may not be unpacked at `path` (absolute, "..", past the limits), or empty when it
// may.
QString whyEntryPathIsRefused(const QString &path, const ExtractionLimits &limits);

// Whether a link at `entryPath` to `target`, read as text from the link's folder, stays inside the
// tree it is unpacked into (not absolute, never above the top).
bool linkTargetStaysInside(const QString &entryPath, const QString &target);

// Throws UpdateException when any link in the tree at `root`, followed as the system follows it with
// the tree taken as the whole file system (so never through the name of `root` itself), ends
// outside the tree, nowhere, or in a loop.
void checkLinksResolveInside(const QString &root);
