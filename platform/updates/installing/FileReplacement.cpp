#include "FileReplacement.h"

#include "UpdateError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
    const QFileInfo info(target);
    if (m_name.isEmpty() || m_name == "." || m_name == "..")
        fail(QStringLiteral("it names a folder, not a file"));
    m_folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        fail(systemReason(errno));
    for (int attempt = 0; attempt < 16 && m_file < 0; ++attempt) {
        m_newName = "." + m_name + "." + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".new";
        m_file = ::openat(
            m_folder, m_newName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
        if (m_file < 0 && errno != EEXIST)
            break;
    }
    if (m_file < 0) {
        const int code = errno;
        ::close(m_folder);
        fail(systemReason(code));
    }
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
    if (m_existing == Existing::Refuse) {
        // Linked in beside the new file, which then goes: the target's name is taken only when
        // nothing is there, a link included.
        if (::linkat(m_folder, m_newName.constData(), m_folder, m_name.constData(), 0) != 0)
            fail(errno == EEXIST ? QStringLiteral("something exists there already") : systemReason(errno));
        ::unlinkat(m_folder, m_newName.constData(), 0);
    } else if (::renameat(m_folder, m_newName.constData(), m_folder, m_name.constData()) != 0) {
        fail(systemReason(errno));
    }
    m_committed = true;
    ::fsync(m_folder);
}
