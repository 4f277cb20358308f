/*
 * Turns a delta's plan into JSON and back, and unpacks the compressed data that follows it,
 * refusing what does not fit the plan or the limits. The tar is read forward through one
 * libarchive handle, so the order of calls is fixed: open the delta, read the plan, then for each
 * entry with data move to its blob and unpack it. The plan's paths, counts, sizes and link targets
 * are tested before a caller sees them, and unpacking holds the data to the sizes and hashes
 * listed there. Refusals are thrown through unusable, and the handle is freed as the stack
 * unwinds.
 */
#include "DeltaFormat.h"

#include "Sha256.h"
#include "UpdateException.h"

#include <archive_entry.h>
#include <cmath>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtNumeric>
#include <zstd.h>

namespace {

// In bytes, 8,388,608. The size in the tar header is held to this before a buffer of that size is
// allocated.
constexpr qint64 kLargestPlan = 8 * 1024 * 1024;

// The text belongs to the handle, so it is copied into a QString before the handle can be freed.
QString archiveError(archive *handle)
{
    return QString::fromLocal8Bit(archive_error_string(handle));
}

// These words are the format: parsePlan matches them exactly, so a word changed here alone makes a
// new delta unreadable.
const char *kindName(DeltaEntry::Kind kind)
{
    return kind == DeltaEntry::File ? "file" : kind == DeltaEntry::Directory ? "directory" : "link";
}

const char *sourceName(DeltaEntry::Source source)
{
    return source == DeltaEntry::Reuse ? "reuse" : source == DeltaEntry::Patch ? "patch" : "new";
}

// A count the list states: a whole number from 0 to `largest`, or -1 where it is anything else (a
// fraction, a number past any integer, text).
qint64 boundedCount(const QJsonValue &value, qint64 largest)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    // Written as a negated range so that a NaN, which fails every comparison, is refused too. A
    // size of 12.5 passes the range but differs from its floor, 12, and gives -1.
    if (!(number >= 0 && number <= double(largest)) || number != std::floor(number))
        return -1;
    return qint64(number);
}

} // namespace

namespace DeltaFormat {

// Being noreturn, it lets callers go straight on after a failed check as if the value were good.
[[noreturn]] void unusable(const QString &why)
{
    //: %1 says why, as a clause in lower case whose subject "it" is the delta
    throw UpdateException(QCoreApplication::translate("UpdateInstall", "The delta update cannot be used: %1").arg(why));
}

// The index is the entry's place in the whole list, not a count of blobs: with a directory at 0, a
// reused file at 1 and a patched one at 2, the first blob is blobs/2.
QString blobName(qsizetype index)
{
    return QStringLiteral("blobs/%1").arg(index);
}

// The counterpart of parsePlan: a key added or renamed here must be changed there as well. Fields
// that a kind does not use are left out, so a directory carries just its path, kind and mode.
QByteArray planJson(const DeltaPlan &plan)
{
    QJsonArray entries;
    for (const DeltaEntry &entry : plan.entries) {
        QJsonObject object { { QStringLiteral("path"), entry.path },
            { QStringLiteral("kind"), QLatin1String(kindName(entry.kind)) }, { QStringLiteral("mode"), entry.mode } };
        if (entry.kind == DeltaEntry::File) {
            // JSON numbers are read back as doubles, which hold whole numbers exactly up to 2^53,
            // far beyond a file's likely size.
            object.insert(QStringLiteral("size"), double(entry.size));
            object.insert(QStringLiteral("sha256"), QString::fromLatin1(entry.sha256));
            object.insert(QStringLiteral("source"), QLatin1String(sourceName(entry.source)));
            if (entry.source != DeltaEntry::New)
                object.insert(QStringLiteral("reference"), entry.reference);
        } else if (entry.kind == DeltaEntry::Link) {
            object.insert(QStringLiteral("target"), entry.linkTarget);
        }
        entries.append(object);
    }
    QJsonArray expected;
    for (const auto &[path, sha256] : plan.expected)
        expected.append(QJsonObject {
            { QStringLiteral("path"), path }, { QStringLiteral("sha256"), QString::fromLatin1(sha256) } });
    return QJsonDocument(
        QJsonObject { { QStringLiteral("from"), plan.fromVersion }, { QStringLiteral("to"), plan.toVersion },
            { QStringLiteral("entries"), entries }, { QStringLiteral("expected"), expected } })
        .toJson(QJsonDocument::Compact);
}

static DeltaPlan parsePlan(const QByteArray &json, const ExtractionLimits &limits)
{
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        unusable(
            QCoreApplication::translate("UpdateInstall", "its list is not readable (%1)").arg(error.errorString()));
    DeltaPlan plan { root.value(QLatin1String("from")).toString(), root.value(QLatin1String("to")).toString(), {}, {} };
    const QJsonArray entries = root.value(QLatin1String("entries")).toArray();
    // Tested before the loop, so that an overlong list costs no work per entry.
    if (entries.size() > limits.maximumEntries)
        unusable(
            QCoreApplication::translate("UpdateInstall", "it lists more than %1 files").arg(limits.maximumEntries));
    const auto checkedPath = [&limits](const QString &path) {
        // The path comes from the delta and may be very long, so the message quotes its first 80
        // characters.
        if (const QString why = whyEntryPathIsRefused(path, limits); !why.isEmpty())
            unusable(QStringLiteral("%1 %2").arg(path.left(80), why));
        return path;
    };
    QSet<QString> seen;
    qint64 total = 0;
    for (const QJsonValue &value : entries) {
        const QJsonObject object = value.toObject();
        DeltaEntry entry;
        entry.path = checkedPath(object.value(QLatin1String("path")).toString());
        if (seen.contains(entry.path))
            unusable(QCoreApplication::translate("UpdateInstall", "it lists %1 twice").arg(entry.path));
        seen.insert(entry.path);
        const QString kind = object.value(QLatin1String("kind")).toString();
        // An unknown word falls through to Link for the moment; the test below refuses it before
        // the kind is used.
        entry.kind = kind == u"file" ? DeltaEntry::File
            : kind == u"directory"   ? DeltaEntry::Directory
                                     : DeltaEntry::Link;
        if (kind != u"file" && kind != u"directory" && kind != u"link")
            unusable(QCoreApplication::translate("UpdateInstall", "%1 is of no kind it knows").arg(entry.path));
        // Drops write permission for group and others and the set-id bits: 0777 becomes 0755, 0664
        // becomes 0644. A missing mode counts as 0644.
        entry.mode = object.value(QLatin1String("mode")).toInt(0644) & 0755;
        if (entry.kind == DeltaEntry::File) {
            entry.size = boundedCount(object.value(QLatin1String("size")), limits.maximumBytes);
            if (entry.size < 0)
                unusable(QCoreApplication::translate("UpdateInstall", "%1 has no size it could have").arg(entry.path));
            entry.sha256 = object.value(QLatin1String("sha256")).toString().toLatin1();
            const QString source = object.value(QLatin1String("source")).toString();
            entry.source = source == u"reuse" ? DeltaEntry::Reuse
                : source == u"patch"          ? DeltaEntry::Patch
                                              : DeltaEntry::New;
            // A SHA-256 is 32 bytes, hence 64 hex digits. unpackBlob compares them as text with
            // the lower-case output of toHex, so upper-case digits would not match.
            if ((source != u"reuse" && source != u"patch" && source != u"new") || entry.size < 0
                || entry.sha256.size() != 64)
                unusable(QCoreApplication::translate("UpdateInstall", "the entry of %1 is incomplete").arg(entry.path));
            if (entry.source != DeltaEntry::New)
                entry.reference = checkedPath(object.value(QLatin1String("reference")).toString());
            // Each size is within the limit by itself; this bounds their sum, reused files
            // included. The overflow test comes first, since a wrapped total could look small.
            if (qAddOverflow(total, entry.size, &total) || total > limits.maximumBytes)
                unusable(QCoreApplication::translate("UpdateInstall", "it makes more than %1 MiB")
                             .arg(limits.maximumBytes / (1024 * 1024)));
        } else if (entry.kind == DeltaEntry::Link) {
            entry.linkTarget = object.value(QLatin1String("target")).toString();
            // The rule of full archives: read from the link's folder, it stays inside the tree.
            if (!linkTargetStaysInside(entry.path, entry.linkTarget))
                unusable(
                    QCoreApplication::translate("UpdateInstall", "the link %1 leads outside the application's folder")
                        .arg(entry.path));
        }
        plan.entries.append(entry);
    }
    for (const QJsonValue &value : root.value(QLatin1String("expected")).toArray()) {
        const QJsonObject object = value.toObject();
        plan.expected.append({ checkedPath(object.value(QLatin1String("path")).toString()),
            object.value(QLatin1String("sha256")).toString().toLatin1() });
    }
    return plan;
}

Reader openDelta(const QString &delta)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
#if defined(Q_OS_WIN)
    // The wide call takes the UTF-16 path as it is, whatever the system's code page. The converted
    // string is a temporary that lives until the call returns.
    const int opened = archive_read_open_filename_w(
        reader.get(), reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(delta).utf16()), 64 * 1024);
#else
    const int opened = archive_read_open_filename(reader.get(), QFile::encodeName(delta).constData(), 64 * 1024);
#endif
    if (opened != ARCHIVE_OK)
        unusable(archiveError(reader.get()));
    return reader;
}

// The same for a delta open already (libarchive reads it from its offset and leaves it open).
Reader openDelta(int descriptor)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_fd(reader.get(), descriptor, 64 * 1024) != ARCHIVE_OK)
        unusable(archiveError(reader.get()));
    return reader;
}

DeltaPlan readPlanFrom(archive *reader, const ExtractionLimits &limits)
{
    archive_entry *entry = nullptr;
    // The header must be read successfully before the entry is touched, so this test stands first.
    if (archive_read_next_header(reader, &entry) != ARCHIVE_OK
        || QLatin1String(archive_entry_pathname(entry)) != QLatin1String(kPlanName)
        || archive_entry_size(entry) > kLargestPlan || archive_entry_filetype(entry) != AE_IFREG)
        unusable(QCoreApplication::translate("UpdateInstall", "it does not begin with its list of files"));
    QByteArray json(qsizetype(archive_entry_size(entry)), Qt::Uninitialized);
    // A short read gives a smaller count and an error a negative one; both differ from the size
    // expected.
    if (archive_read_data(reader, json.data(), size_t(json.size())) != json.size())
        unusable(QCoreApplication::translate("UpdateInstall", "its list of files is cut short"));
    return parsePlan(json, limits);
}

// Steps to the next tar entry, skipping what is left of the current one, so callers must go
// through the plan in its order. A blob out of place is refused, since the handle cannot go back
// for it.
void readToBlob(archive *reader, const DeltaEntry &entry, qsizetype index)
{
    archive_entry *header = nullptr;
    if (archive_read_next_header(reader, &header) != ARCHIVE_OK
        || QString::fromUtf8(archive_entry_pathname(header)) != blobName(index))
        unusable(QCoreApplication::translate("UpdateInstall", "the data of %1 is missing").arg(entry.path));
}

// Streams one blob into `out`, hashing as it goes, so a file of any size needs one 256 KiB output
// buffer besides the decoder's own memory. Size and hash are known to be right when it returns; if
// it throws, part of the content may already be in `out`.
void unpackBlob(
    archive *reader, const DeltaEntry &entry, QIODevice &out, QByteArrayView reference, const QString &target)
{
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    // By default zstd refuses a streamed frame whose window is above 2^27 bytes (128 MiB). This
    // sets the bound explicitly, and with it how much memory a frame may ask for.
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, kLargestWindowLog);
    // zstd keeps a pointer to the prefix and does not copy it, so the caller must keep the
    // reference mapped until this function returns. Without a reference the frame is decoded by
    // itself.
    if (!reference.isEmpty())
        ZSTD_DCtx_refPrefix(context.get(), reference.data(), size_t(reference.size()));
    Sha256 hash;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    // The decoder returns 0 once a frame is complete. Starting from 1 makes a blob with no data at
    // all count as cut short; even an empty file needs its frame.
    size_t pending = 1;
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int status;
    while ((status = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        ZSTD_inBuffer in { block, size, 0 };
        // A small block can expand to several buffers of output, so it is fed until it is used up.
        while (in.pos < in.size) {
            ZSTD_outBuffer outBuffer { buffer.data(), size_t(buffer.size()), 0 };
            pending = ZSTD_decompressStream(context.get(), &outBuffer, &in);
            if (ZSTD_isError(pending))
                unusable(QCoreApplication::translate("UpdateInstall", "the data of %1 is damaged (%2)")
                             .arg(entry.path, QLatin1String(ZSTD_getErrorName(pending))));
            written += qint64(outBuffer.pos);
            // Tested before writing, so no more than the listed size reaches the disk. With
            // 300,000 bytes listed, two full buffers make 524,288, and the second is refused
            // unwritten.
            if (written > entry.size)
                unusable(QCoreApplication::translate("UpdateInstall", "%1 comes out larger than its listed %2 bytes")
                             .arg(entry.path)
                             .arg(entry.size));
            hash.addData(QByteArrayView(buffer.constData(), qsizetype(outBuffer.pos)));
            if (out.write(buffer.constData(), qint64(outBuffer.pos)) != qint64(outBuffer.pos))
                unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                             .arg(target, out.errorString()));
        }
    }
    // The loop also ends on a read error, so the end of the entry must have been reached and the
    // frame finished.
    if (status != ARCHIVE_EOF || pending != 0)
        unusable(QCoreApplication::translate("UpdateInstall", "the data of %1 is cut short").arg(entry.path));
    if (written != entry.size || hash.result().toHex() != entry.sha256)
        unusable(
            QCoreApplication::translate("UpdateInstall", "%1 does not come out as the delta lists it").arg(entry.path));
}
} // namespace DeltaFormat

using namespace DeltaFormat;

DeltaPlan readDeltaPlan(const QString &delta, const ExtractionLimits &limits)
{
    const Reader reader = openDelta(delta);
    return readPlanFrom(reader.get(), limits);
}

// Reading moves the descriptor's offset past the plan, so a caller that reads the delta again
// through it must first seek back.
DeltaPlan readDeltaPlan(int descriptor, const ExtractionLimits &limits)
{
    const Reader reader = openDelta(descriptor);
    return readPlanFrom(reader.get(), limits);
}
