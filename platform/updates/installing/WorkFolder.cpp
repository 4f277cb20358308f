#include "WorkFolder.h"

#include "FileDescriptor.h"
#include "FileReplacement.h"
#include "UpdateException.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <QCoreApplication>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
// Deeper than any update unpacks (its entries are bounded far below this); past it, what is left
// stays rather than the stack running out.
constexpr int kDeepestRemoval = 256;

// A listing of an open folder, read through a descriptor of its own so that the folder's stays
// open; closed with its owner.
struct CloseListing
{
    void operator()(DIR *entries) const { ::closedir(entries); }
};
using FolderListing = std::unique_ptr<DIR, CloseListing>;

FolderListing listFolder(int folder)
{
    FileDescriptor listing(::dup(folder));
    DIR *entries = listing.isValid() ? ::fdopendir(listing.get()) : nullptr;
    if (entries)
        listing.release(); // closedir closes it
    return FolderListing(entries);
}

// Empties the open folder `folder` through descriptors only, so that no path is ever resolved
// again (a path can be swapped for a link between two calls) and no path length limit applies.
// Folders of this user that it may not list or empty (an archive can make them so) are opened
// up first. `keep`, where given, stays. Returns whether everything else went.
bool removeContents(int folder, int depth, const char *keep = nullptr)
{
    const FolderListing entries = listFolder(folder);
    if (!entries)
        return false;
    bool removedAll = true;
    while (const dirent *entry = ::readdir(entries.get())) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || (keep && std::strcmp(name, keep) == 0))
            continue;
        struct stat status;
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            removedAll = false;
            continue;
        }
        if (S_ISDIR(status.st_mode) && depth < kDeepestRemoval) {
            // Checked just above not to be a link, inside a folder only this user can change.
            if (status.st_uid == ::geteuid() && (status.st_mode & S_IRWXU) != S_IRWXU
                && ::fchmodat(folder, name, S_IRWXU, 0) != 0)
                removedAll = false;
            const FileDescriptor child(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.isValid())
                removeContents(child.get(), depth + 1);
            removedAll = ::unlinkat(folder, name, AT_REMOVEDIR) == 0 && removedAll;
        } else {
            removedAll = ::unlinkat(folder, name, 0) == 0 && removedAll;
        }
    }
    return removedAll;
}

// Empties the folder, and only once all else is gone takes its marker and the folder itself, so
// a folder that could not be emptied stays marked for the next clean-up.
void removeWorkFolder(int parent, const char *name, int folder)
{
    if (!removeContents(folder, 0, WorkFolder::kMarkerName))
        return;
    ::unlinkat(folder, WorkFolder::kMarkerName, 0);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

bool carries(int folder, const char *name)
{
    struct stat status;
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
        && status.st_uid == ::geteuid();
}

bool carriesMarker(int folder)
{
    return carries(folder, WorkFolder::kMarkerName);
}

// Calls `abandoned` for each work folder in `parent` named with `prefix` that is a real folder of
// this user's, marked, and not locked by a live install: locked now, for as long as the call, or
// for as long as `abandoned` keeps the descriptor it may take.
template <typename Abandoned> void forEachAbandoned(const QString &parent, const QString &prefix, Abandoned abandoned)
{
    const FileDescriptor parentFolder(
        ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFolder.isValid())
        return;
    const QByteArray namePrefix = QFile::encodeName(prefix);
    QList<QByteArray> candidates;
    if (const FolderListing entries = listFolder(parentFolder.get())) {
        while (const dirent *entry = ::readdir(entries.get())) {
            // The prefix and mkdtemp's six letters or digits, no more: a folder of another
            // installation whose name merely starts the same is not one of these.
            const QByteArray name(entry->d_name);
            if (name.size() == namePrefix.size() + 6 && name.startsWith(namePrefix)
                && std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(uchar(c)); }))
                candidates.append(name);
        }
    }
    for (const QByteArray &name : std::as_const(candidates)) {
        // O_NOFOLLOW: a link planted under this name is never opened, let alone emptied.
        FileDescriptor folder(
            ::openat(parentFolder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isValid())
            continue;
        struct stat status;
        if (::fstat(folder.get(), &status) == 0 && status.st_uid == ::geteuid() && carriesMarker(folder.get())
            && ::flock(folder.get(), LOCK_EX | LOCK_NB) == 0)
            abandoned(parentFolder.get(), name, folder);
    }
}
#endif

} // namespace

WorkFolder::WorkFolder(const QString &parent, const QString &prefix)
{
#if defined(Q_OS_UNIX)
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(pattern.data())) {
        const int error = errno;
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "The update could not be prepared in %1: %2")
                                  .arg(QDir::toNativeSeparators(parent), QString::fromLocal8Bit(std::strerror(error))));
    }
    m_path = QFile::decodeName(pattern);
    FileDescriptor folder(::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Locked before it is marked, so a clean-up never sees a marked folder that is not locked
    // while its install lives.
    const FileDescriptor marker(!folder.isValid() || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0
            ? -1
            : ::openat(folder.get(), kMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!marker.isValid()) {
        const int error = errno;
        folder.reset();
        ::rmdir(pattern.constData());
        throw UpdateException(QCoreApplication::translate("UpdateInstall", "The update could not be prepared in %1: %2")
                                  .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(error))));
    }
    m_folder = std::move(folder);
#else
    Q_UNUSED(parent);
    Q_UNUSED(prefix);
    throw UpdateException(
        QCoreApplication::translate("UpdateInstall", "Installing updates in place is not supported on this system"));
#endif
}

WorkFolder::~WorkFolder()
{
#if defined(Q_OS_UNIX)
    if (!m_folder.isValid() || m_leftInPlace)
        return;
    const QFileInfo path(m_path);
    const FileDescriptor parent(
        ::open(QFile::encodeName(path.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.isValid())
        removeWorkFolder(parent.get(), QFile::encodeName(path.fileName()).constData(), m_folder.get());
#endif
}

QString WorkFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

void WorkFolder::removeAbandoned(const QString &parent, const QString &prefix, bool keptToo)
{
#if defined(Q_OS_UNIX)
    forEachAbandoned(parent, prefix, [keptToo](int parentFolder, const QByteArray &name, const FileDescriptor &folder) {
        if (keptToo || !carries(folder.get(), kKeptName))
            removeWorkFolder(parentFolder, name.constData(), folder.get());
    });
#else
    Q_UNUSED(parent);
    Q_UNUSED(prefix);
    Q_UNUSED(keptToo);
#endif
}

std::vector<std::unique_ptr<WorkFolder>> WorkFolder::takeKept(const QString &parent, const QString &prefix)
{
    std::vector<std::unique_ptr<WorkFolder>> kept;
#if defined(Q_OS_UNIX)
    forEachAbandoned(parent, prefix, [&](int, const QByteArray &name, FileDescriptor &folder) {
        if (carries(folder.get(), kKeptName))
            kept.push_back(std::unique_ptr<WorkFolder>(
                new WorkFolder(QDir(parent).filePath(QFile::decodeName(name)), std::move(folder))));
    });
#else
    Q_UNUSED(parent);
    Q_UNUSED(prefix);
#endif
    return kept;
}

WorkFolder::WorkFolder(QString path, FileDescriptor folder)
    : m_path(std::move(path))
    , m_folder(std::move(folder))
{
}

void WorkFolder::keep(const QByteArray &record)
{
    // Whole or not at all: a record cut short is not one, and the folder stays a left-over.
    FileReplacement file(filePath(QString::fromLatin1(kKeptName)), 0600);
    file.write(record);
    file.commit();
}

QByteArray WorkFolder::keptRecord() const
{
#if defined(Q_OS_UNIX)
    FileDescriptor file(::openat(m_folder.get(), kKeptName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    QFile record;
    if (!file.isValid() || !record.open(file.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    file.release(); // the QFile closes it
    return record.read(64 * 1024 * 1024);
#else
    return {};
#endif
}
