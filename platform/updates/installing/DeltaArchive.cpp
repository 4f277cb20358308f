#include "DeltaArchive.h"

#include "FileClone.h"
#include "FileReplacement.h"
#include "PathWalk.h"
#include "Sha256.h"
#include "UpdateError.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtConcurrent>
#include <QtNumeric>
#include <sys/stat.h>
#if defined(Q_OS_LINUX)
#include <unistd.h>
#endif
#include <QCoreApplication>
#include <zstd.h>

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

constexpr char kPlanName[] = "delta.json";
constexpr qint64 kLargestPlan = 8 * 1024 * 1024;
// The largest window a patch may need (128 MiB): bounds what rebuilding takes in memory.
constexpr int kLargestWindowLog = 27;

[[noreturn]] void unusable(const QString &why)
{
    //: %1 says why, as a clause in lower case whose subject "it" is the delta
    throw UpdateError(QCoreApplication::translate("UpdateInstall", "The delta update cannot be used: %1").arg(why));
}

QString archiveError(archive *handle)
{
    return QString::fromLocal8Bit(archive_error_string(handle));
}

// Why libarchive could not open, read or write a file of the publisher's: the system's reason
// where there is one (libarchive's own words for an open only repeat the file's name). Its
// own errors (an unknown format or a damaged archive, as EILSEQ; a misuse, as EINVAL) carry no
// system reason.
QString fileError(archive *handle, bool opening)
{
    const int code = archive_errno(handle);
    if (code <= 0 || code == EILSEQ || code == EINVAL)
        return archiveError(handle);
    const QString reason = QString::fromLocal8Bit(std::strerror(code));
    return opening ? reason : QStringLiteral("%1 (%2)").arg(archiveError(handle), reason);
}

const char *kindName(DeltaEntry::Kind kind)
{
    return kind == DeltaEntry::File ? "file" : kind == DeltaEntry::Directory ? "directory" : "link";
}

const char *sourceName(DeltaEntry::Source source)
{
    return source == DeltaEntry::Reuse ? "reuse" : source == DeltaEntry::Patch ? "patch" : "new";
}

// One release archive read whole (the publisher's own, on the publisher's machine).
struct ArchivedEntry
{
    QString path;
    DeltaEntry::Kind kind;
    int mode;
    QByteArray content;
    QString linkTarget;
};

struct ReleaseArchive
{
    QList<ArchivedEntry> entries; // by path
    qint64 size = 0; // of the archive, in bytes
};

// The archive open at `descriptor`, read from its start; `path` names it in messages.
ReleaseArchive readWholeArchive(int descriptor, const QString &path)
{
    if (::lseek(descriptor, 0, SEEK_SET) != 0)
        throw UpdateError(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    if (archive_read_open_fd(reader.get(), descriptor, 64 * 1024) != ARCHIVE_OK)
        throw UpdateError(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                              .arg(path, fileError(reader.get(), true)));
    struct stat archiveStatus;
    if (::fstat(descriptor, &archiveStatus) != 0)
        throw UpdateError(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    QList<ArchivedEntry> entries;
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        QString name = QString::fromUtf8(archive_entry_pathname(entry));
        while (name.startsWith(QLatin1String("./")))
            name = name.mid(2);
        while (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        if (name.isEmpty() || name == u".")
            continue;
        const auto type = archive_entry_filetype(entry);
        ArchivedEntry item { name,
            type == AE_IFDIR       ? DeltaEntry::Directory
                : type == AE_IFLNK ? DeltaEntry::Link
                                   : DeltaEntry::File,
            int(archive_entry_perm(entry)), {}, {} };
        if (type == AE_IFLNK) {
            item.linkTarget = QString::fromUtf8(archive_entry_symlink(entry));
        } else if (type == AE_IFREG) {
            item.content.resize(qsizetype(archive_entry_size(entry)));
            if (archive_read_data(reader.get(), item.content.data(), size_t(item.content.size()))
                != item.content.size())
                throw UpdateError(QCoreApplication::translate("UpdateInstall", "%1 is damaged: %2")
                                      .arg(path, archiveError(reader.get())));
        } else if (type != AE_IFDIR) {
            throw UpdateError(QCoreApplication::translate(
                "UpdateInstall", "%1 holds %2, which is neither a file, a folder nor a link")
                                  .arg(path, name));
        }
        entries.append(std::move(item));
    }
    if (status != ARCHIVE_EOF)
        throw UpdateError(
            QCoreApplication::translate("UpdateInstall", "%1 is damaged: %2").arg(path, archiveError(reader.get())));
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    return { entries, archiveStatus.st_size };
}

ReleaseArchive readWholeArchive(const QString &path)
{
    // Reached one name at a time, so that a folder on the way swapped for a link of someone
    // else's cannot make a delta out of what the publisher keeps elsewhere.
    const WalkedPath file = walkToFile(path, O_RDONLY);
    if (!file.reached())
        throw UpdateError(
            QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2").arg(path, file.whyNot()));
    return readWholeArchive(file.descriptor.get(), path);
}

QString versionIn(const QList<ArchivedEntry> &entries, const QString &archivePath)
{
    for (const ArchivedEntry &entry : entries) {
        if (entry.path == u"solvane-manifest.json")
            return QJsonDocument::fromJson(entry.content).object().value(QLatin1String("version")).toString();
    }
    throw UpdateError(
        QCoreApplication::translate("UpdateInstall", "%1 holds no solvane-manifest.json, so it is no release archive")
            .arg(archivePath));
}

// zstd at its strongest; with a reference, a patch against it ("patch-from").
QByteArray compress(const QByteArray &content, const QByteArray *reference)
{
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 19);
    if (reference) {
        const qint64 span = std::max<qint64>({ reference->size(), content.size(), 1024 });
        const int windowLog = std::min(kLargestWindowLog, int(std::ceil(std::log2(double(span)))) + 1);
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, windowLog);
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_enableLongDistanceMatching, 1);
        ZSTD_CCtx_refPrefix(context.get(), reference->constData(), size_t(reference->size()));
    }
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(content.size()))), Qt::Uninitialized);
    const size_t written
        = ZSTD_compress2(context.get(), out.data(), size_t(out.size()), content.constData(), size_t(content.size()));
    if (ZSTD_isError(written))
        throw UpdateError(QCoreApplication::translate("UpdateInstall", "zstd could not compress: %1")
                              .arg(QLatin1String(ZSTD_getErrorName(written))));
    out.truncate(qsizetype(written));
    return out;
}

QByteArray planJson(const DeltaPlan &plan)
{
    QJsonArray entries;
    for (const DeltaEntry &entry : plan.entries) {
        QJsonObject object { { QStringLiteral("path"), entry.path },
            { QStringLiteral("kind"), QLatin1String(kindName(entry.kind)) }, { QStringLiteral("mode"), entry.mode } };
        if (entry.kind == DeltaEntry::File) {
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

void writeTarEntry(archive *writer, const QString &output, const QString &name, const QByteArray &content)
{
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), content.size());
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK
        || archive_write_data(writer, content.constData(), size_t(content.size())) != content.size())
        throw UpdateError(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                              .arg(output, fileError(writer, false)));
}

QString blobName(qsizetype index)
{
    return QStringLiteral("blobs/%1").arg(index);
}

// A count the list states: a whole number from 0 to `largest`, or -1 where it is anything else (a
// fraction, a number past any integer, text).
qint64 boundedCount(const QJsonValue &value, qint64 largest)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    if (!(number >= 0 && number <= double(largest)) || number != std::floor(number))
        return -1;
    return qint64(number);
}

DeltaPlan parsePlan(const QByteArray &json, const ExtractionLimits &limits)
{
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError)
        unusable(
            QCoreApplication::translate("UpdateInstall", "its list is not readable (%1)").arg(error.errorString()));
    DeltaPlan plan { root.value(QLatin1String("from")).toString(), root.value(QLatin1String("to")).toString(), {}, {} };
    const QJsonArray entries = root.value(QLatin1String("entries")).toArray();
    if (entries.size() > limits.maximumEntries)
        unusable(
            QCoreApplication::translate("UpdateInstall", "it lists more than %1 files").arg(limits.maximumEntries));
    const auto checkedPath = [&limits](const QString &path) {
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
        entry.kind = kind == u"file" ? DeltaEntry::File
            : kind == u"directory"   ? DeltaEntry::Directory
                                     : DeltaEntry::Link;
        if (kind != u"file" && kind != u"directory" && kind != u"link")
            unusable(QCoreApplication::translate("UpdateInstall", "%1 is of no kind it knows").arg(entry.path));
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
            if ((source != u"reuse" && source != u"patch" && source != u"new") || entry.size < 0
                || entry.sha256.size() != 64)
                unusable(QCoreApplication::translate("UpdateInstall", "the entry of %1 is incomplete").arg(entry.path));
            if (entry.source != DeltaEntry::New)
                entry.reference = checkedPath(object.value(QLatin1String("reference")).toString());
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
    if (archive_read_open_filename(reader.get(), QFile::encodeName(delta).constData(), 64 * 1024) != ARCHIVE_OK)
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
    if (archive_read_next_header(reader, &entry) != ARCHIVE_OK
        || QLatin1String(archive_entry_pathname(entry)) != kPlanName || archive_entry_size(entry) > kLargestPlan
        || archive_entry_filetype(entry) != AE_IFREG)
        unusable(QCoreApplication::translate("UpdateInstall", "it does not begin with its list of files"));
    QByteArray json(qsizetype(archive_entry_size(entry)), Qt::Uninitialized);
    if (archive_read_data(reader, json.data(), size_t(json.size())) != json.size())
        unusable(QCoreApplication::translate("UpdateInstall", "its list of files is cut short"));
    return parsePlan(json, limits);
}

// Streams one zstd frame out of the delta into `target`, against `reference` where given,
// hashing what it writes; the window it may use is bounded.
void unpackBlob(archive *reader, const DeltaEntry &entry, const QString &target, const QString &reference)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        unusable(
            QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2").arg(target, out.errorString()));
    QFile referenceFile(reference);
    const uchar *prefix = nullptr;
    if (!reference.isEmpty()) {
        if (!referenceFile.open(QIODevice::ReadOnly))
            unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                         .arg(reference, referenceFile.errorString()));
        prefix = referenceFile.size() > 0 ? referenceFile.map(0, referenceFile.size()) : nullptr;
        if (referenceFile.size() > 0 && !prefix)
            unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                         .arg(reference, referenceFile.errorString()));
    }
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, kLargestWindowLog);
    if (prefix)
        ZSTD_DCtx_refPrefix(context.get(), prefix, size_t(referenceFile.size()));
    Sha256 hash;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 written = 0;
    size_t pending = 1;
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int status;
    while ((status = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        ZSTD_inBuffer in { block, size, 0 };
        while (in.pos < in.size) {
            ZSTD_outBuffer outBuffer { buffer.data(), size_t(buffer.size()), 0 };
            pending = ZSTD_decompressStream(context.get(), &outBuffer, &in);
            if (ZSTD_isError(pending))
                unusable(QCoreApplication::translate("UpdateInstall", "the data of %1 is damaged (%2)")
                             .arg(entry.path, QLatin1String(ZSTD_getErrorName(pending))));
            written += qint64(outBuffer.pos);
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
    if (status != ARCHIVE_EOF || pending != 0)
        unusable(QCoreApplication::translate("UpdateInstall", "the data of %1 is cut short").arg(entry.path));
    if (written != entry.size || hash.result().toHex() != entry.sha256)
        unusable(
            QCoreApplication::translate("UpdateInstall", "%1 does not come out as the delta lists it").arg(entry.path));
    if (!out.flush())
        unusable(
            QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2").arg(target, out.errorString()));
}

} // namespace

namespace {

WrittenDelta writeDelta(const ReleaseArchive &olderArchive, const QString &oldArchive,
    const ReleaseArchive &newerArchive, const QString &newArchive, const QString &output)
{
    const QList<ArchivedEntry> &older = olderArchive.entries;
    const QList<ArchivedEntry> &newer = newerArchive.entries;
    QHash<QString, const ArchivedEntry *> olderByPath;
    QHash<QString, QByteArray> olderShaByPath; // each older file hashed once
    QHash<QByteArray, QString> olderBySha;
    for (const ArchivedEntry &entry : older) {
        olderByPath.insert(entry.path, &entry);
        if (entry.kind != DeltaEntry::File)
            continue;
        const QByteArray sha256 = Sha256::hashHex(entry.content);
        olderShaByPath.insert(entry.path, sha256);
        if (!olderBySha.contains(sha256))
            olderBySha.insert(sha256, entry.path);
    }
    DeltaPlan plan { versionIn(older, oldArchive), versionIn(newer, newArchive), {}, {} };
    QList<std::pair<qsizetype, QByteArray>> blobs;
    QSet<QString> expected;
    for (const ArchivedEntry &item : newer) {
        DeltaEntry entry { item.path, item.kind, item.mode, item.content.size(), {}, item.linkTarget, DeltaEntry::New,
            {} };
        if (item.kind == DeltaEntry::File) {
            entry.sha256 = Sha256::hashHex(item.content);
            const ArchivedEntry *same = olderByPath.value(item.path);
            if (same && same->kind == DeltaEntry::File && olderShaByPath.value(item.path) == entry.sha256) {
                entry.source = DeltaEntry::Reuse;
                entry.reference = item.path;
            } else if (olderBySha.contains(entry.sha256)) {
                entry.source = DeltaEntry::Reuse;
                entry.reference = olderBySha.value(entry.sha256);
            } else {
                QByteArray data = compress(item.content, nullptr);
                if (same && same->kind == DeltaEntry::File) {
                    QByteArray patch = compress(item.content, &same->content);
                    if (patch.size() < data.size()) {
                        entry.source = DeltaEntry::Patch;
                        entry.reference = item.path;
                        data = std::move(patch);
                    }
                }
                blobs.append({ plan.entries.size(), std::move(data) });
            }
            if (entry.source != DeltaEntry::New && !expected.contains(entry.reference)) {
                expected.insert(entry.reference);
                plan.expected.append({ entry.reference, olderShaByPath.value(entry.reference) });
            }
        }
        plan.entries.append(entry);
    }

    // Written as a new file that replaces the output whole, never through a link at its name.
    FileReplacement file(output);
    Writer writer(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    if (archive_write_open_fd(writer.get(), file.handle()) != ARCHIVE_OK)
        throw UpdateError(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                              .arg(output, fileError(writer.get(), true)));
    writeTarEntry(writer.get(), output, QLatin1String(kPlanName), planJson(plan));
    for (const auto &[index, data] : blobs)
        writeTarEntry(writer.get(), output, blobName(index), data);
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw UpdateError(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                              .arg(output, fileError(writer.get(), false)));
    struct stat written;
    if (::fstat(file.handle(), &written) != 0)
        throw UpdateError(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                              .arg(output, QString::fromLocal8Bit(std::strerror(errno))));
    file.commit();
    return { plan, written.st_size, newerArchive.size };
}

} // namespace

WrittenDelta writeDelta(const QString &oldArchive, const QString &newArchive, const QString &output)
{
    return writeDelta(readWholeArchive(oldArchive), oldArchive, readWholeArchive(newArchive), newArchive, output);
}

WrittenDelta writeDelta(
    const OpenReleaseArchive &oldArchive, const OpenReleaseArchive &newArchive, const QString &output)
{
    return writeDelta(readWholeArchive(oldArchive.descriptor, oldArchive.path), oldArchive.path,
        readWholeArchive(newArchive.descriptor, newArchive.path), newArchive.path, output);
}

DeltaPlan readDeltaPlan(const QString &delta, const ExtractionLimits &limits)
{
    const Reader reader = openDelta(delta);
    return readPlanFrom(reader.get(), limits);
}

DeltaPlan readDeltaPlan(int descriptor, const ExtractionLimits &limits)
{
    const Reader reader = openDelta(descriptor);
    return readPlanFrom(reader.get(), limits);
}

void rebuildFromDelta(
    const QString &delta, const QString &installedFolder, const QString &destination, const ExtractionLimits &limits)
{
    const Reader reader = openDelta(delta);
    const DeltaPlan plan = readPlanFrom(reader.get(), limits);
    const QString installed = QFileInfo(installedFolder).canonicalFilePath();
    const QString built = QFileInfo(destination).canonicalFilePath();
    if (installed.isEmpty() || built.isEmpty())
        unusable(
            QCoreApplication::translate("UpdateInstall", "%1 or %2 does not exist").arg(installedFolder, destination));
    // A file the delta builds on must be a regular file inside the installed folder, as listed.
    const auto installedFile = [&installed](const QString &path) {
        const QFileInfo file(QDir(installed).filePath(path));
        if (file.isSymLink() || !file.isFile() || !file.canonicalFilePath().startsWith(installed + QLatin1Char('/')))
            unusable(QCoreApplication::translate("UpdateInstall", "the installed %1 is missing or not a plain file")
                         .arg(path));
        return file.filePath();
    };
    // A file reused is checked once, as it is taken over (below); a file patched is checked here,
    // since a patch applied to another file would only show as a wrong result.
    QSet<QString> patched;
    for (const DeltaEntry &entry : plan.entries) {
        if (entry.kind == DeltaEntry::File && entry.source == DeltaEntry::Patch)
            patched.insert(entry.reference);
    }
    for (const auto &[path, sha256] : plan.expected) {
        if (patched.contains(path) && Sha256::fileHashHex(installedFile(path)) != sha256)
            unusable(
                QCoreApplication::translate("UpdateInstall", "the installed %1 is not the one the delta was made from")
                    .arg(path));
    }

    const QDir root(built);
    QList<std::pair<const DeltaEntry *, QString>> reused; // with the installed file it takes over
    for (const DeltaEntry &entry : plan.entries) {
        const QString target = root.filePath(entry.path);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            unusable(QCoreApplication::translate("UpdateInstall", "the folder of %1 cannot be made").arg(entry.path));
        if (entry.kind == DeltaEntry::Directory) {
            if (!QDir().mkpath(target))
                unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be made").arg(entry.path));
        } else if (entry.kind == DeltaEntry::File && entry.source == DeltaEntry::Reuse) {
            reused.append({ &entry, installedFile(entry.reference) }); // refused here, before anything is copied
        }
    }
    // Taking over the files that did not change is most of a rebuild (hashing the whole release):
    // spread over the processor's cores, the largest first so that the longest hash does not start
    // last, while this thread unpacks the data that travels. The first refusal in the list's order
    // is the one reported, a taken-over file's before the data's.
    std::sort(reused.begin(), reused.end(), [](const auto &a, const auto &b) { return a.first->size > b.first->size; });
    QFuture<QString> takingOver = QtConcurrent::mapped(reused, [&](const auto &reuse) -> QString {
        const auto &[entry, source] = reuse;
        switch (takeOverFile(source, root.filePath(entry->path), entry->sha256)) {
        case FileTakeOver::Placed:
            return QString();
        case FileTakeOver::Differs:
            return QCoreApplication::translate(
                "UpdateInstall", "the installed %1 is not the one the delta was made from")
                .arg(entry->reference);
        case FileTakeOver::Failed:
            break;
        }
        return QCoreApplication::translate("UpdateInstall", "%1 could not be taken over from the installed version")
            .arg(entry->path);
    });
    std::exception_ptr dataFailure;
    try {
        // The data that travels, in the list's order.
        for (qsizetype index = 0; index < plan.entries.size(); ++index) {
            const DeltaEntry &entry = plan.entries[index];
            if (entry.kind != DeltaEntry::File || entry.source == DeltaEntry::Reuse)
                continue;
            archive_entry *header = nullptr;
            if (archive_read_next_header(reader.get(), &header) != ARCHIVE_OK
                || QString::fromUtf8(archive_entry_pathname(header)) != blobName(index))
                unusable(QCoreApplication::translate("UpdateInstall", "the data of %1 is missing").arg(entry.path));
            unpackBlob(reader.get(), entry, root.filePath(entry.path),
                entry.source == DeltaEntry::Patch ? installedFile(entry.reference) : QString());
        }
        archive_entry *extra = nullptr;
        if (archive_read_next_header(reader.get(), &extra) != ARCHIVE_EOF)
            unusable(QCoreApplication::translate("UpdateInstall", "it holds more than its list says"));
    } catch (...) {
        dataFailure = std::current_exception();
    }
    const QList<QString> refusals = takingOver.results();
    const DeltaEntry *firstRefused = nullptr;
    QString refusal;
    for (qsizetype index = 0; index < refusals.size(); ++index) {
        if (!refusals.at(index).isEmpty() && (!firstRefused || reused.at(index).first < firstRefused)) {
            firstRefused = reused.at(index).first;
            refusal = refusals.at(index);
        }
    }
    if (firstRefused)
        unusable(refusal);
    if (dataFailure)
        std::rethrow_exception(dataFailure);
    for (const DeltaEntry &entry : plan.entries) {
        const QString target = root.filePath(entry.path);
        if (entry.kind == DeltaEntry::Link && !QFile::link(entry.linkTarget, target))
            unusable(QCoreApplication::translate("UpdateInstall", "the link %1 cannot be made").arg(entry.path));
        // Never set-user-id or writable by others; always the owner's to read, change and remove.
        if (entry.kind != DeltaEntry::Link)
            ::chmod(QFile::encodeName(target).constData(),
                mode_t((entry.mode & 0755) | (entry.kind == DeltaEntry::Directory ? 0700 : 0600)));
    }
    checkLinksResolveInside(built);
}
