#pragma once

#include "ArchiveExtraction.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A delta update: what one release's folder needs to become the next one's, given the folder of
// the earlier release. It is an uncompressed tar (its parts are compressed already) whose first
// entry, delta.json, lists every entry of the new release (path, kind, mode, size, SHA-256 and
// where its content comes from) and every file of the earlier release it builds on, with that
// file's SHA-256; then, in the list's order, one zstd frame per file whose content travels:
//   reuse  the file is taken unchanged from the installed folder (no data);
//   patch  a zstd patch made with the installed file as the reference ("patch-from");
//   new    the file compressed whole.
struct DeltaEntry
{
    enum Kind { File, Directory, Link };
    enum Source { Reuse, Patch, New };
    QString path;
    Kind kind = File;
    int mode = 0644;
    qint64 size = 0;
    QByteArray sha256; // hex, of the new content
    QString linkTarget;
    Source source = New;
    QString reference; // the installed file a reuse or patch starts from
};

struct DeltaPlan
{
    QString fromVersion;
    QString toVersion;
    QList<DeltaEntry> entries;
    QList<std::pair<QString, QByteArray>> expected; // installed file, its SHA-256 (hex)
};

// What writeDelta made: the plan at the delta's head, and its size beside the new archive's.
struct WrittenDelta
{
    DeltaPlan plan;
    qint64 size = 0; // of the delta, in bytes
    qint64 newArchiveSize = 0; // of the archive it saves downloading
};

// Makes the delta from one release archive to the next (publisher side). Each path is walked
// one name at a time through links of this user's or the system's only (PathWalk.h); the output
// is written through FileReplacement. Throws UpdateException.
WrittenDelta writeDelta(const QString &oldArchive, const QString &newArchive, const QString &output);

// A release archive the caller opened and checked already, and the path it names it by.
struct OpenReleaseArchive
{
    int descriptor = -1;
    QString path;
};

// The same from archives open already, each read from its start: the delta is made from the very
// files the caller checked, whatever is at their paths by then.
WrittenDelta writeDelta(
    const OpenReleaseArchive &oldArchive, const OpenReleaseArchive &newArchive, const QString &output);

// The plan at the head of a delta, checked against the limits (paths, count, sizes). Throws.
DeltaPlan readDeltaPlan(const QString &delta, const ExtractionLimits &limits = {});
// The same for a delta open already, read from where its descriptor stands (a file just opened:
// its start), so that what is checked is the file the caller goes on to use.
DeltaPlan readDeltaPlan(int descriptor, const ExtractionLimits &limits = {});

// Rebuilds the new release into the empty folder `destination` from the installed folder and
// the delta: every installed file the delta builds on must hold what the delta expects; every
// file rebuilt must hold exactly the content the delta lists; links must resolve inside. Throws
// UpdateException (the caller then falls back to the full archive); what was written stays for the
// caller to remove.
void rebuildFromDelta(const QString &delta, const QString &installedFolder, const QString &destination,
    const ExtractionLimits &limits = {});
