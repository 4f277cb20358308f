#include "WorkFolder.h"

#include "UpdateError.h"

#include <QDir>
#include <QFile>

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
void removeContents(int folder, int depth)
{
    const int listing = ::dup(folder);
    if (listing < 0)
        return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status;
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode) && depth < kDeepestRemoval) {
            const int child = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                removeContents(child, depth + 1);
                ::close(child);
            }
            ::unlinkat(folder, name, AT_REMOVEDIR);
        } else {
            ::unlinkat(folder, name, 0);
        }
    }
    ::closedir(entries);
}

bool carriesMarker(int folder)
{
    struct stat status;
    return ::fstatat(folder, WorkFolder::kMarkerName, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
        && status.st_uid == ::geteuid();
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
    removeContents(m_descriptor, 0);
    ::rmdir(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
#endif
}

QString WorkFolder::filePath(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

void WorkFolder::removeAbandoned(const QString &parent, const QString &prefix)
{
#if defined(Q_OS_UNIX)
    const int parentFolder = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFolder < 0)
        return;
    const QByteArray namePrefix = QFile::encodeName(prefix);
    QList<QByteArray> candidates;
    if (DIR *entries = ::fdopendir(::dup(parentFolder))) {
        while (const dirent *entry = ::readdir(entries)) {
            if (QByteArray(entry->d_name).startsWith(namePrefix))
                candidates.append(QByteArray(entry->d_name));
        }
        ::closedir(entries);
    }
    for (const QByteArray &name : candidates) {
        // O_NOFOLLOW: a link planted under this name is never opened, let alone emptied.
        const int folder = ::openat(parentFolder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat status;
        const bool abandoned = ::fstat(folder, &status) == 0 && status.st_uid == ::geteuid() && carriesMarker(folder)
            && ::flock(folder, LOCK_EX | LOCK_NB) == 0;
        if (abandoned) {
            removeContents(folder, 0);
            ::unlinkat(parentFolder, name.constData(), AT_REMOVEDIR);
        }
        ::close(folder);
    }
    ::close(parentFolder);
#else
    Q_UNUSED(parent);
    Q_UNUSED(prefix);
#endif
}
