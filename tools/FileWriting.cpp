/*
 * Puts files in place for a web server to read, from bytes or by copying, and renames finished
 * ones. Both writers make a FileReplacement, fix its mode, fill it and commit last, so an
 * exception on the way leaves the target as it was.
 */
#include "FileWriting.h"

#include "UpdateException.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QFile>
#include <sys/stat.h>

namespace {

constexpr mode_t kServedMode = 0644;

// FileReplacement keeps a replaced file's mode and lets the umask apply; a served file is 0644 always.
void makeServed(FileReplacement &file)
{
    if (::fchmod(file.handle(), kServedMode) != 0)
        throw UpdateException(QStringLiteral("%1 cannot be written: %2")
                                  .arg(file.target(), QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

void writeServedFile(const QString &path, QByteArrayView bytes)
{
    FileReplacement file(path, kServedMode);
    // Before the commit, so the file never stands at `path` with a mode narrowed by the umask.
    makeServed(file);
    file.write(bytes);
    file.commit();
}

void copyToServedFile(const QString &source, const QString &target)
{
    // Opened first, so an unreadable source fails before any output is begun.
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(source, input.errorString()));
    FileReplacement output(target, kServedMode);
    makeServed(output);
    copyRemaining(input, source, output);
    output.commit();
}

void copyRemaining(QFileDevice &input, const QString &source, FileReplacement &output)
{
    QByteArray buffer;
    // An empty read means the end or a failure alike; only the error check after the loop tells
    // them apart.
    while (!(buffer = input.read(1 << 20)).isEmpty())
        output.write(buffer);
    if (input.error() != QFileDevice::NoError)
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(source, input.errorString()));
}

void moveInOneStep(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw UpdateException(
            QStringLiteral("%1 cannot be written: %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))));
}
