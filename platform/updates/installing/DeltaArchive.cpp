/*
 * Makes a delta from two release archives, and rebuilds the newer release from an installed folder
 * and such a delta. Writing loads both archives into memory, compares files by path and SHA-256,
 * and writes a tar holding the plan first and then the compressed blobs in plan order. Rebuilding
 * reads that tar once, front to back, so both sides must agree on that order and on which entries
 * have a blob. Reused files are taken over on worker threads while the calling thread unpacks
 * blobs. Links and modes come after both, and a last check covers where the links end.
 */
#include "DeltaArchive.h"

#include "DeltaFormat.h"
#include "FileClone.h"
#include "FileReplacement.h"
#include "PathWalk.h"
#include "Sha256.h"
#include "UpdateException.h"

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
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtConcurrent>
#include <sys/stat.h>
#if defined(Q_OS_LINUX)
#include <unistd.h>
#endif
#include <QCoreApplication>
#include <zstd.h>

using namespace DeltaFormat;

namespace {

using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// Copies the text at once, since libarchive keeps it in the handle and a later failure may replace
// it.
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
    // libarchive gives -1 for an error without an errno. A full disk while writing gives its own
    // words followed by "(No space left on device)"; a failed open gives the system's reason
    // alone.
    const int code = archive_errno(handle);
    if (code <= 0 || code == EILSEQ || code == EINVAL)
        return archiveError(handle);
    const QString reason = QString::fromLocal8Bit(std::strerror(code));
    return opening ? reason : QStringLiteral("%1 (%2)").arg(archiveError(handle), reason);
}

// One release archive read whole (the publisher's own, on the publisher's machine).
struct ArchivedEntry
{
    // Without a leading "./" or trailing "/", so that the same entry has the same key in both
    // archives.
    QString path;
    DeltaEntry::Kind kind;
    // Permission bits without the file type; rebuildFromDelta masks them before use.
    int mode;
    // Empty for folders and links.
    QByteArray content;
    QString linkTarget;
};

struct ReleaseArchive
{
    // writeDelta keeps pointers into this list, so it must not change while a delta is being made.
    QList<ArchivedEntry> entries; // by path
    qint64 size = 0; // of the archive, in bytes
};

// The archive open at `descriptor`, read from its start; `path` names it in messages.
ReleaseArchive readWholeArchive(int descriptor, const QString &path)
{
    // The caller may already have read through this descriptor, so the position left behind cannot
    // be relied on. A descriptor that cannot seek, such as a pipe, is refused here.
    if (::lseek(descriptor, 0, SEEK_SET) != 0)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    // libarchive does not close a descriptor opened this way; it stays the caller's.
    if (archive_read_open_fd(reader.get(), descriptor, 64 * 1024) != ARCHIVE_OK)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                                  .arg(path, fileError(reader.get(), true)));
    struct stat archiveStatus;
    // The size of the compressed file as it is on disk, not of what it unpacks to.
    if (::fstat(descriptor, &archiveStatus) != 0)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    QList<ArchivedEntry> entries;
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        QString name = QString::fromUtf8(archive_entry_pathname(entry));
        // "./app/bin/" becomes "app/bin". The top folder itself, "./" or ".", ends up empty or as
        // "." and is skipped, since it is no entry of the release.
        while (name.startsWith(QLatin1String("./")))
            name = name.mid(2);
        while (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        if (name.isEmpty() || name == u".")
            continue;
        // File is only provisional for the remaining types: anything but a regular file throws
        // below, before the item is added.
        const auto type = archive_entry_filetype(entry);
        ArchivedEntry item { name,
            type == AE_IFDIR       ? DeltaEntry::Directory
                : type == AE_IFLNK ? DeltaEntry::Link
                                   : DeltaEntry::File,
            int(archive_entry_perm(entry)), {}, {} };
        if (type == AE_IFLNK) {
            item.linkTarget = QString::fromUtf8(archive_entry_symlink(entry));
        } else if (type == AE_IFREG) {
            // The buffer takes the size the header announces. A short count means the entry ended
            // early and a negative one is an error, so only the exact count is accepted.
            item.content.resize(qsizetype(archive_entry_size(entry)));
            if (archive_read_data(reader.get(), item.content.data(), size_t(item.content.size()))
                != item.content.size())
                throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 is damaged: %2")
                                          .arg(path, archiveError(reader.get())));
        } else if (type != AE_IFDIR) {
            throw UpdateException(QCoreApplication::translate(
                "UpdateInstall", "%1 holds %2, which is neither a file, a folder nor a link")
                                      .arg(path, name));
        }
        entries.append(std::move(item));
    }
    // The loop stops on any status but ARCHIVE_OK, warnings included; only a true end of the
    // archive counts as having read it whole.
    if (status != ARCHIVE_EOF)
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "%1 is damaged: %2").arg(path, archiveError(reader.get())));
    // This order becomes the plan's order and so the blobs' order, whatever order the archive had.
    // A folder sorts before what it holds ("app" before "app/run").
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    return { entries, archiveStatus.st_size };
}

ReleaseArchive readWholeArchive(const QString &path)
{
    // Reached one name at a time, so that a folder on the way swapped for a link of someone
    // else's cannot make a delta out of what the publisher keeps elsewhere.
    const WalkedPath file = walkToFile(path, O_RDONLY);
    if (!file.reached())
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2").arg(path, file.whyNot()));
    // `file` keeps the descriptor open until the whole archive has been read.
    return readWholeArchive(file.descriptor.get(), path);
}

// The exact comparison works because readWholeArchive has already stripped "./" from the names.
// Only a missing manifest throws; one without a readable version gives an empty string.
QString versionIn(const QList<ArchivedEntry> &entries, const QString &archivePath)
{
    for (const ArchivedEntry &entry : entries) {
        if (entry.path == u"solvane-manifest.json")
            return QJsonDocument::fromJson(entry.content).object().value(QLatin1String("version")).toString();
    }
    throw UpdateException(
        QCoreApplication::translate("UpdateInstall", "%1 holds no solvane-manifest.json, so it is no release archive")
            .arg(archivePath));
}

// zstd at its strongest; with a reference, a patch against it ("patch-from").
QByteArray compress(const QByteArray &content, const QByteArray *reference)
{
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, 19);
    if (reference) {
        // The window must reach from the end of the content back to the start of the reference.
        // For 3 MiB against 5 MiB, log2 of 5 MiB is about 22.3, rounded up to 23, plus one is 24:
        // a 16 MiB window over 8 MiB of data. Where kLargestWindowLog cuts it short, the patch may
        // only grow larger, not wrong.
        const qint64 span = std::max<qint64>({ reference->size(), content.size(), 1024 });
        const int windowLog = std::min(kLargestWindowLog, int(std::ceil(std::log2(double(span)))) + 1);
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, windowLog);
        // Finds repeats far back in a large window, which the ordinary match search tends to miss.
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_enableLongDistanceMatching, 1);
        // zstd neither copies the prefix nor keeps it beyond the next frame, so the reference must
        // stay unchanged until ZSTD_compress2 returns. Unpacking needs the very same bytes.
        ZSTD_CCtx_refPrefix(context.get(), reference->constData(), size_t(reference->size()));
    }
    // Room for the worst case, so that content that does not compress still fits; cut to the real
    // size below.
    QByteArray out(qsizetype(ZSTD_compressBound(size_t(content.size()))), Qt::Uninitialized);
    const size_t written
        = ZSTD_compress2(context.get(), out.data(), size_t(out.size()), content.constData(), size_t(content.size()));
    // The same value carries either a length or an error code, so it must be tested before it is
    // used as a length.
    if (ZSTD_isError(written))
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "zstd could not compress: %1")
                                  .arg(QLatin1String(ZSTD_getErrorName(written))));
    out.truncate(qsizetype(written));
    return out;
}

// Sets no time or owner, so these do not differ from one run to the next. The mode here is that of
// the blob in the tar; a release file's own mode travels in the plan.
void writeTarEntry(archive *writer, const QString &output, const QString &name, const QByteArray &content)
{
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), name.toUtf8().constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // A tar header comes before its data, so the size must be known before the header is written.
    archive_entry_set_size(entry.get(), content.size());
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK
        || archive_write_data(writer, content.constData(), size_t(content.size())) != content.size())
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                                  .arg(output, fileError(writer, false)));
}

// Writes the current part of the delta into the new file `target`, against the installed file
// `reference` where given (DeltaFormat::unpackBlob).
void unpackBlob(archive *reader, const DeltaEntry &entry, const QString &target, const QString &reference)
{
    // NewOnly fails when anything already has this name, a link included, so nothing is
    // overwritten or written through.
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
        // An empty file cannot be mapped, so a null prefix is right for it; for any other size
        // null means that mapping failed. The mapping lasts as long as `referenceFile`, hence
        // through the unpacking below.
        prefix = referenceFile.size() > 0 ? referenceFile.map(0, referenceFile.size()) : nullptr;
        if (referenceFile.size() > 0 && !prefix)
            unusable(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                         .arg(reference, referenceFile.errorString()));
    }
    // The qualified name is needed: this helper has the same name and would hide the other.
    DeltaFormat::unpackBlob(
        reader, entry, out, prefix ? QByteArrayView(prefix, referenceFile.size()) : QByteArrayView(), target);
    // QFile buffers its writes, so a full disk may only show here; the destructor could not report
    // it.
    if (!out.flush())
        unusable(
            QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2").arg(target, out.errorString()));
}

} // namespace

namespace {

// Picks a source for each newer file, in this order: the same path unchanged, the same bytes at
// another older path (a file moved or copied), then a blob, either a patch or the whole content.
// Folders and links travel in the plan alone.
WrittenDelta writeDelta(const ReleaseArchive &olderArchive, const QString &oldArchive,
    const ReleaseArchive &newerArchive, const QString &newArchive, const QString &output)
{
    const QList<ArchivedEntry> &older = olderArchive.entries;
    const QList<ArchivedEntry> &newer = newerArchive.entries;
    // The pointers lead into `older`, which stays untouched for the whole call.
    QHash<QString, const ArchivedEntry *> olderByPath;
    QHash<QString, QByteArray> olderShaByPath; // each older file hashed once
    QHash<QByteArray, QString> olderBySha;
    for (const ArchivedEntry &entry : older) {
        olderByPath.insert(entry.path, &entry);
        if (entry.kind != DeltaEntry::File)
            continue;
        const QByteArray sha256 = Sha256::hashHex(entry.content);
        olderShaByPath.insert(entry.path, sha256);
        // Of several older files with the same content the first by path is kept: for twins "a/x"
        // and "b/x", a new "c/x" refers to "a/x".
        if (!olderBySha.contains(sha256))
            olderBySha.insert(sha256, entry.path);
    }
    // Reads both versions first, so that an archive without a manifest is refused before the slow
    // compression and before the output is begun.
    DeltaPlan plan { versionIn(older, oldArchive), versionIn(newer, newArchive), {}, {} };
    // Each blob with the position of its entry in the plan, which gives the blob its name.
    QList<std::pair<qsizetype, QByteArray>> blobs;
    QSet<QString> expected;
    for (const ArchivedEntry &item : newer) {
        DeltaEntry entry { item.path, item.kind, item.mode, item.content.size(), {}, item.linkTarget, DeltaEntry::New,
            {} };
        if (item.kind == DeltaEntry::File) {
            entry.sha256 = Sha256::hashHex(item.content);
            const ArchivedEntry *same = olderByPath.value(item.path);
            // Tried before the lookup by hash, so that an unchanged file refers to itself even
            // when a twin sorts earlier.
            if (same && same->kind == DeltaEntry::File && olderShaByPath.value(item.path) == entry.sha256) {
                entry.source = DeltaEntry::Reuse;
                entry.reference = item.path;
            } else if (olderBySha.contains(entry.sha256)) {
                entry.source = DeltaEntry::Reuse;
                entry.reference = olderBySha.value(entry.sha256);
            } else {
                QByteArray data = compress(item.content, nullptr);
                // Only the older file at the same path is tried as a base. A patch must be
                // strictly smaller to be chosen; on a tie the whole content travels, which needs
                // nothing from the installed folder.
                if (same && same->kind == DeltaEntry::File) {
                    QByteArray patch = compress(item.content, &same->content);
                    if (patch.size() < data.size()) {
                        entry.source = DeltaEntry::Patch;
                        entry.reference = item.path;
                        data = std::move(patch);
                    }
                }
                // Taken before the entry is appended, so the size is the entry's own index. After
                // a folder (0) and a reused file (1), a new file gets blob 2: the numbers have
                // gaps, and rebuilding counts the same way.
                blobs.append({ plan.entries.size(), std::move(data) });
            }
            // Lists a base once, however many entries build on it. The hash is the older file's,
            // which for a patch differs from entry.sha256.
            if (entry.source != DeltaEntry::New && !expected.contains(entry.reference)) {
                expected.insert(entry.reference);
                plan.expected.append({ entry.reference, olderShaByPath.value(entry.reference) });
            }
        }
        plan.entries.append(entry);
    }

    // Written as a new file that replaces the output whole, never through a link at its name.
    FileReplacement file(output);
    // Declared after `file`, so it is freed while `file` still exists. The tar gets no compression
    // filter, as the blobs are already zstd data.
    Writer writer(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    if (archive_write_open_fd(writer.get(), file.handle()) != ARCHIVE_OK)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                                  .arg(output, fileError(writer.get(), true)));
    // rebuildFromDelta cannot go back in the tar, and needs the plan to know what each blob is.
    writeTarEntry(writer.get(), output, QLatin1String(kPlanName), planJson(plan));
    for (const auto &[index, data] : blobs)
        writeTarEntry(writer.get(), output, blobName(index), data);
    // Closing writes what is still buffered and the end of the tar, so its failure must be caught
    // before the commit. It leaves the descriptor open, and the size taken below is the final one.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                                  .arg(output, fileError(writer.get(), false)));
    struct stat written;
    if (::fstat(file.handle(), &written) != 0)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2")
                                  .arg(output, QString::fromLocal8Bit(std::strerror(errno))));
    // Reached only when every write has succeeded; an exception above skips it.
    file.commit();
    return { plan, written.st_size, newerArchive.size };
}

} // namespace

// Both archives stay in memory, unpacked, until the delta is written.
WrittenDelta writeDelta(const QString &oldArchive, const QString &newArchive, const QString &output)
{
    return writeDelta(readWholeArchive(oldArchive), oldArchive, readWholeArchive(newArchive), newArchive, output);
}

// For archives the caller has already opened: the descriptors stay the caller's, are read from
// their start, and are left at another position.
WrittenDelta writeDelta(
    const OpenReleaseArchive &oldArchive, const OpenReleaseArchive &newArchive, const QString &output)
{
    return writeDelta(readWholeArchive(oldArchive.descriptor, oldArchive.path), oldArchive.path,
        readWholeArchive(newArchive.descriptor, newArchive.path), newArchive.path, output);
}

// The destination must exist already. After a failure, what was built so far stays in it, as
// nothing here removes it.
void rebuildFromDelta(
    const QString &delta, const QString &installedFolder, const QString &destination, const ExtractionLimits &limits)
{
    const Reader reader = openDelta(delta);
    const DeltaPlan plan = readPlanFrom(reader.get(), limits);
    // The canonical form is empty for a path that does not exist, and the test for being inside
    // the installed folder compares canonical paths.
    const QString installed = QFileInfo(installedFolder).canonicalFilePath();
    const QString built = QFileInfo(destination).canonicalFilePath();
    if (installed.isEmpty() || built.isEmpty())
        unusable(
            QCoreApplication::translate("UpdateInstall", "%1 or %2 does not exist").arg(installedFolder, destination));
    // A file the delta builds on must be a regular file inside the installed folder, as listed.
    const auto installedFile = [&installed](const QString &path) {
        // isSymLink refuses a link at the last name, the canonical path one in a folder on the way
        // that leads outside. The added "/" matters: with "/opt/app" installed, "/opt/app-old/x"
        // must not pass.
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
    // The pointers stay valid because the plan is const, and their addresses later tell which
    // entry comes first in it.
    QList<std::pair<const DeltaEntry *, QString>> reused; // with the installed file it takes over
    for (const DeltaEntry &entry : plan.entries) {
        const QString target = root.filePath(entry.path);
        // Done for files and links too, so that every parent folder is there before the workers
        // start and before the links are made.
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
    // The workers use `root` and the plan's entries in place, so this function must not be left by
    // return or exception until they have finished. An empty string means the file was placed.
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
    // An exception leaving the block below would destroy what the workers still use, so it is held
    // here and thrown again once they are done.
    std::exception_ptr dataFailure;
    try {
        // The data that travels, in the list's order.
        for (qsizetype index = 0; index < plan.entries.size(); ++index) {
            const DeltaEntry &entry = plan.entries[index];
            // Must skip exactly the entries for which writeDelta made no blob, or the names asked
            // for would no longer match the tar.
            if (entry.kind != DeltaEntry::File || entry.source == DeltaEntry::Reuse)
                continue;
            // The reader only moves forward, which is why the blobs are unpacked on one thread and
            // in order.
            readToBlob(reader.get(), entry, index);
            unpackBlob(reader.get(), entry, root.filePath(entry.path),
                entry.source == DeltaEntry::Patch ? installedFile(entry.reference) : QString());
        }
        archive_entry *extra = nullptr;
        // A damaged tail also gives a status other than ARCHIVE_EOF and is refused in the same
        // way.
        if (archive_read_next_header(reader.get(), &extra) != ARCHIVE_EOF)
            unusable(QCoreApplication::translate("UpdateInstall", "it holds more than its list says"));
    } catch (...) {
        dataFailure = std::current_exception();
    }
    // Waits for all the workers. The results follow `reused`, which is now ordered by size and no
    // longer by the plan.
    const QList<QString> refusals = takingOver.results();
    const DeltaEntry *firstRefused = nullptr;
    QString refusal;
    for (qsizetype index = 0; index < refusals.size(); ++index) {
        // All the pointers lead into the same list, so the lower address is the earlier entry. If
        // `reused` holds entries 7, 2 and 5, and 7 and 5 are refused, 5 is reported.
        if (!refusals.at(index).isEmpty() && (!firstRefused || reused.at(index).first < firstRefused)) {
            firstRefused = reused.at(index).first;
            refusal = refusals.at(index);
        }
    }
    if (firstRefused)
        unusable(refusal);
    if (dataFailure)
        std::rethrow_exception(dataFailure);
    // Links are made only now, so that no file above was written through one. Of the modes, 04775
    // becomes 0755, a file's 0444 becomes 0644, and a folder's 0500 becomes 0700.
    for (const DeltaEntry &entry : plan.entries) {
        const QString target = root.filePath(entry.path);
        // QFile::link does not replace what already has the name, so a path taken by another entry
        // fails here.
        if (entry.kind == DeltaEntry::Link && !QFile::link(entry.linkTarget, target))
            unusable(QCoreApplication::translate("UpdateInstall", "the link %1 cannot be made").arg(entry.path));
        // Never set-user-id or writable by others; always the owner's to read, change and remove.
        if (entry.kind != DeltaEntry::Link)
            ::chmod(QFile::encodeName(target).constData(),
                mode_t((entry.mode & 0755) | (entry.kind == DeltaEntry::Directory ? 0700 : 0600)));
    }
    // Has to come last: a link whose target was not yet built would count as leading nowhere.
    checkLinksResolveInside(built);
}
