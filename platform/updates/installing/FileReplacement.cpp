/*
 * Builds a file's content under a temporary name in the target's folder and moves it into place at
 * the end. Both constructors check the name, obtain a folder descriptor and call create(); after
 * that come write(), as often as needed, and a single commit(). m_committed is set only past the
 * rename, so when a write or the rename throws, the destructor removes the new file. With
 * Existing::Refuse there is no temporary name and no rename: the content grows at the target's own
 * name.
 */
#include "FileReplacement.h"

#include "PathWalk.h"
#include "UpdateException.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QCoreApplication>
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

FileReplacement::FileReplacement(const QString &target, int mode, Existing existing)
    : m_target(target)
    , m_name(QFile::encodeName(QFileInfo(target).fileName()))
    , m_existing(existing)
{
    // A path that ends in a slash, such as /srv/feed/, has an empty file name.
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        fail(QCoreApplication::translate("UpdateInstall", "it names a folder, not a file"));
    WalkedPath folder = walkToFolder(QFileInfo(target).absolutePath());
    if (!folder.reached())
        fail(folder.whyNot());
    m_folder = std::move(folder.descriptor);
    create(mode);
}

// The duplicate is this object's own to close, so the caller may close its descriptor at any time
// after this.
FileReplacement::FileReplacement(const FileDescriptor &folder, const QString &target, int mode, Existing existing)
    : m_target(target)
    , m_name(QFile::encodeName(QFileInfo(target).fileName()))
    , m_existing(existing)
    , m_folder(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0))
{
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        fail(QCoreApplication::translate("UpdateInstall", "it names a folder, not a file"));
    if (!m_folder.isValid())
        fail(systemReason(errno));
    create(mode);
}

void FileReplacement::create(int mode)
{
    // The file replaced keeps its permissions (a feed stays readable by the web server whatever
    // the umask), where it is this user's own file.
    struct stat replaced;
    const bool keepMode = m_existing == Existing::Replace
        && ::fstatat(m_folder.get(), m_name.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(replaced.st_mode) && replaced.st_uid == ::geteuid();
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (m_existing == Existing::Refuse) {
        // Made at its own name: O_EXCL fails on whatever is there, a dangling link included.
        m_newName = m_name;
        m_file.reset(::openat(m_folder.get(), m_newName.constData(), flags, mode_t(mode)));
        if (!m_file.isValid() && errno == EEXIST)
            fail(QCoreApplication::translate("UpdateInstall", "something exists there already"));
    }
    for (int attempt = 0; m_existing == Existing::Replace && attempt < 16 && !m_file.isValid(); ++attempt) {
        // 64 bits take at most 13 digits in base 36, so the name grows by up to 19 bytes; where
        // names may have 255, a target's name over 236 fails here.
        m_newName = "." + m_name + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".new";
        m_file.reset(::openat(m_folder.get(), m_newName.constData(), flags, mode_t(mode)));
        if (!m_file.isValid() && errno != EEXIST)
            break;
    }
    if (!m_file.isValid())
        fail(systemReason(errno));
    // The umask cuts the mode given to openat but not this one: a replaced 0664 stays 0664 under
    // umask 022. Set-user-ID, set-group-ID and sticky bits are dropped.
    if (keepMode)
        ::fchmod(m_file.get(), replaced.st_mode & 0777);
}

FileReplacement::~FileReplacement()
{
    m_file.reset();
    // Runs only after a constructor that finished, so m_newName is a file this object made; a
    // refusal because something exists throws earlier and leaves that file alone.
    if (!m_committed && m_folder.isValid())
        ::unlinkat(m_folder.get(), m_newName.constData(), 0);
}

void FileReplacement::fail(const QString &why) const
{
    throw UpdateException(QCoreApplication::translate("UpdateInstall", "%1 cannot be written: %2").arg(m_target, why));
}

void FileReplacement::write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(m_file.get(), data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so it is reported as a full disk.
        if (written <= 0)
            fail(systemReason(written < 0 ? errno : ENOSPC));
        data += written;
        left -= written;
    }
}

void FileReplacement::commit()
{
    if (::fsync(m_file.get()) != 0)
        fail(systemReason(errno));
    // Released before closing, so that the destructor cannot close the same number again when this
    // fails.
    if (::close(m_file.release()) != 0)
        fail(systemReason(errno));
    if (m_existing == Existing::Replace
        && ::renameat(m_folder.get(), m_newName.constData(), m_folder.get(), m_name.constData()) != 0)
        fail(systemReason(errno));
    m_committed = true;
    ::fsync(m_folder.get());
}
