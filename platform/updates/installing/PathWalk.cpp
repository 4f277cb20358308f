#include "PathWalk.h"

#include "UpdateException.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as the system follows on one path before it gives up (ELOOP).
constexpr int kMostLinks = 40;
// How often the end of a path may turn out to be swapped between two looks before the walk gives
// up: only someone swapping it on purpose gets that far.
constexpr int kMostSwaps = 40;

QList<QByteArray> namesOf(const QByteArray &path)
{
    QList<QByteArray> names = path.split('/');
    names.removeAll(QByteArray());
    return names;
}

// What the link open at `link` holds (readlinkat on an O_PATH descriptor of the link itself), or
// empty with errno set.
QByteArray linkTarget(int link)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(link, "", target.data(), size_t(target.size()));
    if (length < 0)
        return {};
    if (length >= target.size()) {
        errno = ENAMETOOLONG;
        return {};
    }
    target.truncate(length);
    return target;
}

WalkedPath walk(const QString &path, int flagsAtTheEnd)
{
    WalkedPath result;
    const auto stop = [&result](int code) {
        result.error = code;
        return std::move(result);
    };
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QList<QByteArray> names = namesOf(QFile::encodeName(absolute));
    if (names.isEmpty())
        names.append("."); // the root itself
    FileDescriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid())
        return stop(errno);
    QString folderPath; // as reached along the path, for saying where a walk stopped
    int linksFollowed = 0;
    int swapsSeen = 0;
    while (!names.isEmpty()) {
        const QByteArray name = names.takeFirst();
        const bool atTheEnd = names.isEmpty();
        const QString here = QDir::cleanPath(folderPath + QLatin1Char('/') + QFile::decodeName(name));
        // On the way, each name opens as itself (O_PATH): a folder to go on from, or a link to
        // check before it is followed. At the end, what the caller asked for, unless it is a link.
        FileDescriptor opened(
            ::openat(folder.get(), name.constData(), (atTheEnd ? flagsAtTheEnd : O_PATH) | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (!opened.isValid()) {
            const int code = errno;
            // O_NOFOLLOW refuses a link at the end (ELOOP; ENOTDIR where a folder was asked for):
            // opened as itself, it is checked and followed as one on the way.
            if (!atTheEnd || (code != ELOOP && code != ENOTDIR))
                return stop(code);
            opened.reset(::openat(folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (!opened.isValid() || ::fstat(opened.get(), &status) != 0)
                return stop(code);
            // No link any more, but what was refused as one (ELOOP), or a folder where a folder was
            // asked for: it was swapped back meanwhile, and is opened again as it is now.
            if (!S_ISLNK(status.st_mode)) {
                const bool swappedBack = code == ELOOP || S_ISDIR(status.st_mode);
                if (!swappedBack || ++swapsSeen > kMostSwaps)
                    return stop(code);
                names.prepend(name);
                continue;
            }
        } else if (::fstat(opened.get(), &status) != 0) {
            return stop(errno);
        }
        if (!S_ISLNK(status.st_mode)) {
            if (atTheEnd) {
                result.descriptor = std::move(opened);
                return result;
            }
            if (!S_ISDIR(status.st_mode))
                return stop(ENOTDIR);
            folder = std::move(opened);
            folderPath = here;
            continue;
        }
        // A link another user made decides where the rest of the walk goes: it stops here.
        if (status.st_uid != ::geteuid() && status.st_uid != 0) {
            result.foreignLink = here;
            result.foreignLinkIsTheEnd = here == absolute;
            return result;
        }
        if (++linksFollowed > kMostLinks)
            return stop(ELOOP);
        const QByteArray target = linkTarget(opened.get());
        if (target.isEmpty())
            return stop(errno ? errno : ENOENT);
        if (target.startsWith('/')) {
            folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!folder.isValid())
                return stop(errno);
            folderPath.clear();
        }
        QList<QByteArray> resolved = namesOf(target);
        if (resolved.isEmpty())
            resolved.append("."); // the root, opened as the rest of the walk asks
        names = resolved + names;
    }
    return stop(ENOENT); // not reached: the last name always ends the walk
}

} // namespace

QString WalkedPath::whyNot() const
{
    if (foreignLinkIsTheEnd)
        return QCoreApplication::translate("UpdateInstall", "it is a link another user made; give a path without it");
    if (!foreignLink.isEmpty())
        return QCoreApplication::translate(
            "UpdateInstall", "the way to it passes through %1, a link another user made; give a path without it")
            .arg(foreignLink);
    return QString::fromLocal8Bit(std::strerror(error));
}

WalkedPath walkToFolder(const QString &path)
{
    return walk(path, O_RDONLY | O_DIRECTORY);
}

WalkedPath walkToFile(const QString &path, int flags)
{
    return walk(path, flags);
}

namespace {

// What is at `path`, open to read if it is a regular file: opened without waiting (a FIFO opens
// at once then, where a plain open would wait for a writer), judged by its own descriptor, and
// only then made to wait on reads as a file does. A FIFO, socket or device could hold the reader
// for ever, or feed it without end. Nothing there (ENOENT) is an invalid descriptor where
// `missingIsEmpty`.
FileDescriptor openRegularFile(const QString &path, bool missingIsEmpty)
{
    const auto refuse = [&path](const QString &why) {
        return UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be read: %2").arg(path, why));
    };
    WalkedPath walked = walkToFile(path, O_RDONLY | O_NONBLOCK);
    if (!walked.reached() && missingIsEmpty && walked.error == ENOENT && walked.foreignLink.isEmpty())
        return {};
    if (!walked.reached())
        throw refuse(walked.whyNot());
    struct stat status;
    if (::fstat(walked.descriptor.get(), &status) != 0)
        throw refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(status.st_mode))
        throw refuse(QCoreApplication::translate("UpdateInstall", "it is a folder, not a file"));
    if (!S_ISREG(status.st_mode))
        throw refuse(QCoreApplication::translate(
            "UpdateInstall", "it is not a regular file (a FIFO, socket or device), which is never read; give a file"));
    const int flags = ::fcntl(walked.descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(walked.descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw refuse(QString::fromLocal8Bit(std::strerror(errno)));
    return std::move(walked.descriptor);
}

} // namespace

FileDescriptor openFileToRead(const QString &path)
{
    return openRegularFile(path, false);
}

FileDescriptor openFileToReadIfPresent(const QString &path)
{
    return openRegularFile(path, true);
}
