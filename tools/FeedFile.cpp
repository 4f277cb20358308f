/*
 * Reads the feed, replaces it, and tells its timestamp trailer from its release signatures. A
 * FeedLocation walks to the folder once and keeps its descriptor; readFeed opens the feed relative
 * to that descriptor and replaceFeed writes through it, so both must be given the same
 * FeedLocation. The two timestamp functions touch no file: they work on document bytes already
 * read, splitting them into signed bytes and trailers.
 */
#include "FeedFile.h"

#include "FeedSignature.h"
#include "FeedTimestamp.h"
#include "FileReading.h"
#include "FileReplacement.h"
#include "UpdateException.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

// The name is kept as encoded bytes because openat takes it in that form. Whether the folder was
// reached is tested by readFeed and replaceFeed, not here.
FeedLocation::FeedLocation(const QString &feed)
    : path(feed)
    , name(QFile::encodeName(QFileInfo(feed).fileName()))
    , folder(walkToFolder(QFileInfo(feed).absolutePath()))
{
}

QString FeedLocation::resolvedPath() const
{
    // The kernel's link for the open descriptor names the folder actually held, even if it was
    // renamed since the walk.
    const QString held = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(folder.descriptor.get())).symLinkTarget();
    const QString absolute = QFileInfo(path).absolutePath();
    // canonicalFilePath is empty for a folder that does not exist, hence the absolute path as last
    // resort.
    const QString spelled = QFileInfo(absolute).canonicalFilePath();
    // By its name again only where the system cannot say which folder a descriptor holds.
    const QString folderPath = !held.isEmpty() ? held : !spelled.isEmpty() ? spelled : absolute;
    return folderPath + QLatin1Char('/') + QFile::decodeName(name);
}

std::optional<QByteArray> readFeed(const FeedLocation &feed)
{
    const QString &path = feed.path;
    // A missing folder holds no feed: writing it will say so.
    if (!feed.folder.reached() && feed.folder.error == ENOENT)
        return std::nullopt;
    // A link another user made on the way would decide which feed is read, and signed.
    if (!feed.folder.reached())
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(path, feed.folder.whyNot()));
    // Without waiting, so that a FIFO at the feed's name is refused below rather than waited on.
    const FileDescriptor descriptor(
        ::openat(feed.folder.descriptor.get(), feed.name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor.isValid() && errno == ENOENT)
        return std::nullopt;
    if (!descriptor.isValid() && errno == ELOOP)
        throw UpdateException(QStringLiteral("%1 cannot be read: it is a link, and a link is not followed").arg(path));
    if (!descriptor.isValid())
        throw UpdateException(
            QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat status;
    // Asked of the open descriptor, not the path, so the checks below concern the very file that
    // is read.
    if (::fstat(descriptor.get(), &status) != 0)
        throw UpdateException(
            QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISDIR(status.st_mode))
        throw UpdateException(
            QStringLiteral("%1 cannot be read: it is not a file but a folder; nothing was written").arg(path));
    if (!S_ISREG(status.st_mode))
        throw UpdateException(QStringLiteral(
            "%1 cannot be read: it is not a regular file (a FIFO, socket or device); nothing was written")
                                  .arg(path));
    if (status.st_uid != ::geteuid())
        throw UpdateException(
            QStringLiteral("%1 belongs to another user, who could have changed it; nothing was written").arg(path));
    // O_NONBLOCK was needed only for the open; the other status flags are kept.
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags < 0 || ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw UpdateException(
            QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return readOpenFileAtMost(descriptor.get(), path, kLargestFeedDocument, QStringLiteral("a feed"));
}

void replaceFeed(const FeedLocation &feed, const QByteArray &document)
{
    // Unlike in readFeed, a missing folder is an error here, since there is nowhere to write.
    if (!feed.folder.reached())
        throw UpdateException(QStringLiteral("%1 cannot be written: %2").arg(feed.path, feed.folder.whyNot()));
    FileReplacement file(feed.folder.descriptor, feed.path);
    // If writing throws, commit is never reached.
    file.write(document);
    file.commit();
}

// Only the mark at the start of a trailer is looked at, so a damaged timestamp counts too.
bool carriesTimestamp(const QByteArray &document)
{
    const QList<QByteArray> trailers = splitSignedFeed(document).signaturesBase64;
    return std::any_of(trailers.cbegin(), trailers.cend(),
        [](const QByteArray &trailer) { return trailer.startsWith(kFeedTimestampMark); });
}

QByteArray withoutTimestamp(const QByteArray &document)
{
    // Returned untouched, because rebuilding could change how the trailers are laid out.
    if (!carriesTimestamp(document))
        return document;
    // Written again as the tool writes trailers, one line each, in their order.
    const SignedFeed feed = splitSignedFeed(document);
    // Trailers R1, T, R2, with T the timestamp, come out as the signed bytes followed by R1 and
    // R2.
    QByteArray releaseSigned = feed.signedBytes;
    for (const QByteArray &trailer : feed.signaturesBase64) {
        if (!trailer.startsWith(kFeedTimestampMark))
            releaseSigned += feedSignatureTrailer(trailer);
    }
    return releaseSigned;
}
