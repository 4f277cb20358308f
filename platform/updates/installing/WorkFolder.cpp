#include "WorkFolder.h"

#include "FileReplacement.h"
#include "UpdateError.h"

#include <algorithm>
#include <cctype>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
// Deeper than any update unpacks (its entries are bounded far below this); past it, what is left
// stays rather than the stack running out.
constexpr int kDeepestRemoval = 256;

// Empties the open folder `folder` through descriptors only, so that no path is ever resolved
// again (a path can be swapped for a link between two calls) and no path length limit applies.
// Folders of this user that it may not list or empty (an archive can make them so) are opened
// up first. `keep`, where given, stays. Returns whether everything else went.
bool removeContents(int folder, int depth, const char *keep = nullptr)
{
    const int listing = ::dup(folder);
    DIR *entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!entries) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    bool removedAll = true;
    while (const dirent *entry = ::readdir(entries)) {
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
            const int child = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                removeContents(child, depth + 1);
                ::close(child);
            }
            removedAll = ::unlinkat(folder, name, AT_REMOVEDIR) == 0 && removedAll;
        } else {
            removedAll = ::unlinkat(folder, name, 0) == 0 && removedAll;
        }
    }
    ::closedir(entries);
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
// this user's, marked, and not locked by a live install: locked now, for as long as the call.
template <typename Abandoned> void forEachAbandoned(const QString &parent, const QString &prefix, Abandoned abandoned)
{
    const int parentFolder = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFolder < 0)
        return;
    const QByteArray namePrefix = QFile::encodeName(prefix);
    QList<QByteArray> candidates;
    const int listing = ::dup(parentFolder);
    if (DIR *entries = listing < 0 ? nullptr : ::fdopendir(listing)) {
        while (const dirent *entry = ::readdir(entries)) {
            // The prefix and mkdtemp's six letters or digits, no more: a folder of another
            // installation whose name merely starts the same is not one of these.
            const QByteArray name(entry->d_name);
            if (name.size() == namePrefix.size() + 6 && name.startsWith(namePrefix)
                && std::all_of(name.end() - 6, name.end(), [](char c) { return std::isalnum(uchar(c)); }))
                candidates.append(name);
        }
        ::closedir(entries);
    } else if (listing >= 0) {
        ::close(listing);
    }
    for (const QByteArray &name : std::as_const(candidates)) {
        // O_NOFOLLOW: a link planted under this name is never opened, let alone emptied.
        const int folder = ::openat(parentFolder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat status;
        if (::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() && carriesMarker(folder)
            && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
            if (abandoned(parentFolder, name, folder))
                continue; // the folder's descriptor is taken over
        }
        ::close(folder);
    }
    ::close(parentFolder);
}
#endif

} // namespace

WorkFolder::WorkFolder(const QString &parent, const QString &prefix)
{
#if defined(Q_OS_UNIX)
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(pattern.data())) {
        const int error = errno;
        throw UpdateError(QStringLiteral("The update could not be prepared in %1: %2")
                              .arg(QDir::toNativeSeparators(parent), QString::fromLocal8Bit(std::strerror(error))));
    }
    m_path = QFile::decodeName(pattern);
    m_descriptor = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Locked before it is marked, so a clean-up never sees a marked folder that is not locked
    // while its install lives.
    const int marker = m_descriptor < 0 || ::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0
        ? -1
        : ::openat(m_descriptor, kMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (marker < 0) {
        const int error = errno;
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        ::rmdir(pattern.constData());
        throw UpdateError(QStringLiteral("The update could not be prepared in %1: %2")
                              .arg(QDir::toNativeSeparators(m_path), QString::fromLocal8Bit(std::strerror(error))));
    }
    ::close(marker);
#else
    Q_UNUSED(parent);
    Q_UNUSED(prefix);
    throw UpdateError(QStringLiteral("Installing updates in place is not supported on this system"));
#endif
}

WorkFolder::~WorkFolder()
{
#if defined(Q_OS_UNIX)
    if (m_descriptor < 0)
        return;
    if (m_leftInPlace) {
        ::close(m_descriptor);
        return;
    }
    const QFileInfo path(m_path);
    const int parent = ::open(QFile::encodeName(path.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        removeWorkFolder(parent, QFile::encodeName(path.fileName()).constData(), m_descriptor);
        ::close(parent);
    }
    ::close(m_descriptor);
#endif
}

QString WorkFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

void WorkFolder::removeAbandoned(const QString &parent, const QString &prefix, bool keptToo)
{
#if defined(Q_OS_UNIX)
    forEachAbandoned(parent, prefix, [keptToo](int parentFolder, const QByteArray &name, int folder) {
        if (keptToo || !carries(folder, kKeptName))
            removeWorkFolder(parentFolder, name.constData(), folder);
        return false;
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
    forEachAbandoned(parent, prefix, [&](int, const QByteArray &name, int folder) {
        if (!carries(folder, kKeptName))
            return false;
        kept.push_back(
            std::unique_ptr<WorkFolder>(new WorkFolder(QDir(parent).filePath(QFile::decodeName(name)), folder)));
        return true;
    });
#else
    Q_UNUSED(parent);
    Q_UNUSED(prefix);
#endif
    return kept;
}

WorkFolder::WorkFolder(QString path, int descriptor)
    : m_path(std::move(path))
    , m_descriptor(descriptor)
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
    const int file = ::openat(m_descriptor, kKeptName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return {};
    QFile record;
    QByteArray bytes;
    if (record.open(file, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        bytes = record.read(64 * 1024 * 1024);
    else
        ::close(file);
    return bytes;
#else
    return {};
#endif
}
