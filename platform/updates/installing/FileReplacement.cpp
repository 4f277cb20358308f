#include "FileReplacement.h"

#include "UpdateError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

QString linkOfAnotherUserOnPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString &part : parts) {
        prefix += QLatin1Char('/') + part;
        struct stat status;
        if (::lstat(QFile::encodeName(prefix).constData(), &status) != 0)
            break; // what does not exist yet leads nowhere
        if (S_ISLNK(status.st_mode) && status.st_uid != ::geteuid() && status.st_uid != 0)
            return prefix;
    }
    return {};
}

FileReplacement::FileReplacement(const QString &target, int mode, Existing existing)
    : m_target(target)
    , m_name(QFile::encodeName(QFileInfo(target).fileName()))
    , m_existing(existing)
{
    const QFileInfo info(target);
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        fail(QStringLiteral("it names a folder, not a file"));
    if (const QString link = linkOfAnotherUserOnPath(info.absolutePath()); !link.isEmpty())
        fail(QStringLiteral("the way to it passes through %1, a link another user made; give a path without it")
                 .arg(link));
    m_folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        fail(systemReason(errno));
    // The file replaced keeps its permissions (a feed stays readable by the web server whatever
    // the umask), where it is this user's own file.
    struct stat replaced;
    const bool keepMode = existing == Existing::Replace
        && ::fstatat(m_folder, m_name.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(replaced.st_mode)
        && replaced.st_uid == ::geteuid();
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (existing == Existing::Refuse) {
        // Made at its own name: O_EXCL fails on whatever is there, a dangling link included.
        m_newName = m_name;
        m_file = ::openat(m_folder, m_newName.constData(), flags, mode_t(mode));
        if (m_file < 0 && errno == EEXIST) {
            ::close(m_folder);
            m_folder = -1;
            fail(QStringLiteral("something exists there already"));
        }
    }
    for (int attempt = 0; existing == Existing::Replace && attempt < 16 && m_file < 0; ++attempt) {
        m_newName = "." + m_name + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".new";
        m_file = ::openat(m_folder, m_newName.constData(), flags, mode_t(mode));
        if (m_file < 0 && errno != EEXIST)
            break;
    }
    if (m_file < 0) {
        const int code = errno;
        ::close(m_folder);
        m_folder = -1;
        fail(systemReason(code));
    }
    if (keepMode)
        ::fchmod(m_file, replaced.st_mode & 0777);
}

FileReplacement::~FileReplacement()
{
    if (m_file >= 0)
        ::close(m_file);
    if (!m_committed && m_folder >= 0)
        ::unlinkat(m_folder, m_newName.constData(), 0);
    if (m_folder >= 0)
        ::close(m_folder);
}

void FileReplacement::fail(const QString &why) const
{
    throw UpdateError(QStringLiteral("%1 cannot be written: %2").arg(m_target, why));
}

void FileReplacement::write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_file, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(systemReason(written < 0 ? errno : ENOSPC));
        data += written;
        left -= written;
    }
}

void FileReplacement::commit()
{
    if (::fsync(m_file) != 0)
        fail(systemReason(errno));
    const int closed = ::close(m_file);
    m_file = -1;
    if (closed != 0)
        fail(systemReason(errno));
    if (m_existing == Existing::Replace
        && ::renameat(m_folder, m_newName.constData(), m_folder, m_name.constData()) != 0)
        fail(systemReason(errno));
    m_committed = true;
    ::fsync(m_folder);
}
