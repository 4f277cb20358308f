#pragma once

#include "DeltaArchive.h"

#include <archive.h>
#include <memory>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// The delta's format as each system's rebuild and the publisher's tool read and write it: the plan
// at its head (delta.json), checked against the limits, and one zstd frame per file whose content
// travels (blobs/INDEX, INDEX the file's place in the plan), in the plan's order.
namespace DeltaFormat {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The largest window a patch may need (128 MiB): bounds what rebuilding takes in memory.
constexpr int kLargestWindowLog = 27;
constexpr char kPlanName[] = "delta.json";

// Throws UpdateException: the delta cannot be used, for the reason `why` (a clause about "it").
[[noreturn]] void unusable(const QString &why);

// The name of the data of the plan's entry `index`.
QString blobName(qsizetype index);

QByteArray planJson(const DeltaPlan &plan);

// The delta at `delta`, or open at `descriptor` (read from its offset, left open), to read as a
// tar. Throws.
Reader openDelta(const QString &delta);
Reader openDelta(int descriptor);

// The plan at the head of an opened delta, checked against the limits. Throws.
DeltaPlan readPlanFrom(archive *reader, const ExtractionLimits &limits);

// Moves the reader to the data of the plan's entry `index`; refuses the delta where the next
// part is another.
void readToBlob(archive *reader, const DeltaEntry &entry, qsizetype index);

// Streams the current part of the delta (one zstd frame) into `out`, against `reference` where a
// patch names one, hashing what it writes: it must come out as exactly the size and SHA-256 that
// `entry` lists. The window a patch may use is bounded. `target` names `out` in messages. Throws.
void unpackBlob(
    archive *reader, const DeltaEntry &entry, QIODevice &out, QByteArrayView reference, const QString &target);

} // namespace DeltaFormat
