#include "ArchiveExtraction.h"

#include "UpdateException.h"

#include <archive.h>
#include <archive_entry.h>
#include <climits>
#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#if !defined(Q_OS_WIN)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

[[noreturn]] void refuse(const QString &entry, const QString &why)
{
    throw UpdateException(
        //: %1 is a file of the archive, %2 what is wrong with it, a clause that starts with a verb ("has an absolute
        //: path")
        QCoreApplication::translate("UpdateInstall", "The update archive is unsafe and was not installed: %1 %2")
            .arg(entry, why));
}

enum class Resolution { Inside, Outside, Missing, Loop };

#if !defined(Q_OS_WIN)

// Follows `relative`, a path inside the tree at `root`, as the system follows it (links in any
// chain, ".." after a link to a folder), but with the tree taken as the whole file system: ".."
// at its top and an absolute link target leave it. The tree's own folder name never comes into
// it, so the answer is the same under the work folder's name and after the swap.
Resolution resolveInsideTree(const QString &root, const QString &relative)
{
    constexpr int kMostLinksFollowed = 40; // the system's own bound
    QStringList resolved;
    QStringList pending = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int linksFollowed = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == u".")
            continue;
        if (part == u"..") {
            if (resolved.isEmpty())
                return Resolution::Outside;
            resolved.removeLast();
            continue;
        }
        const QByteArray path
            = QFile::encodeName(root + QLatin1Char('/') + (resolved + QStringList { part }).join(u'/'));
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            return Resolution::Missing;
        if (S_ISLNK(status.st_mode)) {
            if (++linksFollowed > kMostLinksFollowed)
                return Resolution::Loop;
            QByteArray target(PATH_MAX, Qt::Uninitialized);
            const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
            if (length <= 0 || length >= target.size())
                return Resolution::Missing;
            target.truncate(length);
            if (target.startsWith('/'))
                return Resolution::Outside;
            pending = QFile::decodeName(target).split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            continue;
        }
        if (!pending.isEmpty() && !S_ISDIR(status.st_mode))
            return Resolution::Missing;
        resolved.append(part);
    }
    return Resolution::Inside;
}
#else
// A Windows update holds no links (making one needs a right most users lack, and a release needs
// none): any link or junction found in what was unpacked is refused, never followed.
Resolution resolveInsideTree(const QString &root, const QString &relative)
{
    const QFileInfo entry(root + QLatin1Char('/') + relative);
    return entry.isSymLink() || entry.isJunction() ? Resolution::Outside : Resolution::Inside;
}
#endif

} // namespace

QString whyEntryPathIsRefused(const QString &path, const ExtractionLimits &limits)
{
    if (path.toUtf8().size() > limits.longestPath || path.count(QLatin1Char('/')) >= limits.deepestPath)
        return QCoreApplication::translate("UpdateInstall", "has a path longer than %1 bytes or deeper than %2 folders")
            .arg(limits.longestPath)
            .arg(limits.deepestPath);
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return QCoreApplication::translate("UpdateInstall", "has an absolute path");
    if (path.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QCoreApplication::translate("UpdateInstall", "climbs out of the folder with \"..\"");
    return {};
}

bool linkTargetStaysInside(const QString &entryPath, const QString &target)
{
    if (target.isEmpty() || QDir::isAbsolutePath(target))
        return false;
    const QString joined = QDir::cleanPath(QStringLiteral("/root/") + entryPath + QStringLiteral("/../") + target);
    return joined == QLatin1String("/root") || joined.startsWith(QLatin1String("/root/"));
}

// Every link, followed through the unpacked tree as the system would follow it (chains, links
// to folders followed by ".."), must end at something inside the tree. The textual check on
// each entry cannot see chains; this one resolves them against what was actually unpacked.
void checkLinksResolveInside(const QString &root)
{
    const QString inside = root + QLatin1Char('/');
    QDirIterator entries(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry = entries.nextFileInfo();
        if (!entry.isSymLink() && !entry.isJunction())
            continue;
        const QString relative = entry.filePath().mid(inside.size());
        switch (resolveInsideTree(root, relative)) {
        case Resolution::Inside:
            break;
        case Resolution::Missing:
            refuse(relative,
                QCoreApplication::translate("UpdateInstall", "is a link to something that is not in the update"));
        case Resolution::Outside:
            refuse(relative,
                QCoreApplication::translate("UpdateInstall", "is a link that leads outside the application's folder"));
        case Resolution::Loop:
            refuse(relative, QCoreApplication::translate("UpdateInstall", "is a link that leads round in a loop"));
        }
    }
}

void extractArchiveSecurely(const QString &archivePath, const QString &destination, ExtractionLimits limits)
{
    const qint64 maximumBytes = limits.maximumBytes;
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
#if defined(Q_OS_WIN)
    const int opened = archive_read_open_filename_w(
        reader.get(), reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(archivePath).utf16()), 64 * 1024);
#else
    const int opened = archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024);
#endif
    if (opened != ARCHIVE_OK)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "The update archive could not be opened: %1")
                                  .arg(QString::fromLocal8Bit(archive_error_string(reader.get()))));

    Writer writer(archive_write_disk_new(), archive_write_free);
    // Entries are checked below and then written under the destination's absolute, link-free
    // path; libarchive refuses ".." and writing through links on top of that.
    archive_write_disk_set_options(writer.get(),
        ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE
            | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME);
    archive_write_disk_set_standard_lookup(writer.get());

    const QString canonical = QFileInfo(destination).canonicalFilePath();
    if (canonical.isEmpty())
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "The update could not be unpacked: %1 does not exist")
                .arg(destination));
    const QDir root(canonical);
    qint64 unpacked = 0;
    qint64 entries = 0;
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            throw UpdateException(QCoreApplication::translate("UpdateInstall", "The update archive is damaged: %1")
                                      .arg(QString::fromLocal8Bit(archive_error_string(reader.get()))));
        const QString path = QString::fromUtf8(
            archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry) : archive_entry_pathname(entry));
        if (++entries > limits.maximumEntries)
            refuse(path,
                QCoreApplication::translate("UpdateInstall", "takes the number of files past %1")
                    .arg(limits.maximumEntries));
        if (const QString why = whyEntryPathIsRefused(path, limits); !why.isEmpty())
            refuse(path.left(80), why);
        if (archive_entry_hardlink(entry))
            refuse(path, QCoreApplication::translate("UpdateInstall", "is a hard link, which updates do not use"));
        const auto type = archive_entry_filetype(entry);
#if defined(Q_OS_WIN)
        if (type == AE_IFLNK)
            refuse(
                path, QCoreApplication::translate("UpdateInstall", "is a link, which a Windows update does not hold"));
#endif
        if (type == AE_IFLNK) {
            const QString target = QString::fromUtf8(archive_entry_symlink(entry));
            if (!linkTargetStaysInside(path, target))
                refuse(path,
                    QCoreApplication::translate("UpdateInstall", "is a link to %1, outside the application's folder")
                        .arg(target));
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            refuse(path, QCoreApplication::translate("UpdateInstall", "is a device or other special file"));
        }
        unpacked += archive_entry_size(entry);
        if (unpacked > maximumBytes)
            refuse(path,
                QCoreApplication::translate("UpdateInstall", "takes the unpacked size past %1 MiB")
                    .arg(maximumBytes / (1024 * 1024)));

        archive_entry_set_pathname_utf8(entry, root.filePath(path).toUtf8().constData());
        // Never set-user-id or writable by others; always the owner's to read, change and remove
        // (a folder the owner may not list would hide what is in it from the checks).
        archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0755) | (type == AE_IFDIR ? 0700 : 0600));
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            refuse(path, QString::fromLocal8Bit(archive_error_string(writer.get())));
        if (type == AE_IFREG) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            qint64 written = 0;
            int read;
            while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                written += qint64(size);
                // The header's size is only a claim; what is written is what counts.
                if (written > archive_entry_size(entry)
                    || unpacked - archive_entry_size(entry) + written > maximumBytes)
                    refuse(path, QCoreApplication::translate("UpdateInstall", "holds more than its header says"));
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    refuse(path, QString::fromLocal8Bit(archive_error_string(writer.get())));
            }
            if (read != ARCHIVE_EOF)
                throw UpdateException(QCoreApplication::translate("UpdateInstall", "The update archive is damaged: %1")
                                          .arg(QString::fromLocal8Bit(archive_error_string(reader.get()))));
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            refuse(path, QString::fromLocal8Bit(archive_error_string(writer.get())));
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "The update could not be unpacked: %1")
                                  .arg(QString::fromLocal8Bit(archive_error_string(writer.get()))));
    checkLinksResolveInside(canonical);
}
