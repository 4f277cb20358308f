#include "ArchiveManifest.h"

#include "UpdateException.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QSet>

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The owner's execute bit, as a tar records it on any system (S_IXUSR).
constexpr unsigned kOwnerMayRun = 0100;

// libarchive's own words where it has them (an unknown format, a damaged archive), else the
// system's reason.
QString whyNotRead(archive *reader)
{
    if (const char *message = archive_error_string(reader))
        return QString::fromLocal8Bit(message);
    return QString::fromLocal8Bit(std::strerror(archive_errno(reader)));
}

// The entry's content, up to the largest manifest read.
QByteArray readManifestEntry(archive *reader, const QString &archivePath)
{
    QByteArray json;
    char block[16 * 1024];
    la_ssize_t read;
    while ((read = archive_read_data(reader, block, sizeof block)) > 0) {
        json.append(block, qsizetype(read));
        if (json.size() > InstallManifest::kLargestSize)
            throw UpdateException(QCoreApplication::translate(
                "UpdateInstall", "%1 holds a %2 of more than %3 KiB, more than clients read of one")
                                      .arg(archivePath, QLatin1String(InstallManifest::kFileName))
                                      .arg(InstallManifest::kLargestSize / 1024));
    }
    if (read < 0)
        throw UpdateException(
            QCoreApplication::translate("UpdateInstall", "%1 is damaged: %2").arg(archivePath, whyNotRead(reader)));
    return json;
}

} // namespace

ArchiveManifest readArchiveManifest(int descriptor, const QString &archivePath)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    if (archive_read_open_fd(reader.get(), descriptor, 64 * 1024) != ARCHIVE_OK)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2")
                                  .arg(archivePath, whyNotRead(reader.get())));

    const QString manifestName = QLatin1String(InstallManifest::kFileName);
    ArchiveManifest result;
    // The regular files their owner may run, by their path in the unpacked folder: the manifest
    // may come after its program.
    QSet<QString> runnable;
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(
            archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry) : archive_entry_pathname(entry));
        // What unpacking writes as a file: no hard link, which clients refuse.
        const bool regularFile = archive_entry_filetype(entry) == AE_IFREG && !archive_entry_hardlink(entry);
        if (!result.manifest && regularFile && (name == manifestName || name == QLatin1String("./") + manifestName)) {
            result.manifest = InstallManifest::parse(readManifestEntry(reader.get(), archivePath), archivePath);
        } else if (regularFile && (archive_entry_perm(entry) & kOwnerMayRun)) {
            runnable.insert(QDir::cleanPath(name));
        }
        if (result.manifest && runnable.contains(QDir::cleanPath(result.manifest->executable))) {
            result.holdsProgram = true;
            return result;
        }
    }
    if (status != ARCHIVE_EOF)
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 is damaged: %2")
                                  .arg(archivePath, whyNotRead(reader.get())));
    return result;
}
