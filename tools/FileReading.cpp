/*
 * Reads a file whole under a limit the caller sets, and words the refusal when it is larger.
 * readFileAtMost opens the path and holds the descriptor while readOpenFileAtMost checks the size
 * and reads; sizeForPeople turns the limit into text for the error.
 */
#include "FileReading.h"

#include "PathWalk.h"
#include "UpdateException.h"

#include <QFile>

QString sizeForPeople(qint64 bytes)
{
    // Only an exact multiple takes the bigger unit, so a message never rounds a limit: 65536 gives
    // "64 KiB", 1536 stays "1536 bytes".
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QByteArray readOpenFileAtMost(int descriptor, const QString &path, qint64 largest, const QString &what)
{
    QFile file;
    // The descriptor stays the caller's: `file` must not close it when it goes out of scope.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    const auto tooLarge = [&] {
        return UpdateException(
            QStringLiteral("%1 is larger than %2, the most %3 may be").arg(path, sizeForPeople(largest), what));
    };
    // By its size first, so that no more than a bound's worth is ever held; one byte past the
    // bound still tells a file that grew meanwhile.
    if (file.size() - file.pos() > largest)
        throw tooLarge();
    const QByteArray bytes = file.read(largest + 1);
    if (file.error() != QFileDevice::NoError)
        throw UpdateException(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    if (bytes.size() > largest)
        throw tooLarge();
    return bytes;
}

QByteArray readFileAtMost(const QString &path, qint64 largest, const QString &what)
{
    const FileDescriptor descriptor = openFileToRead(path);
    return readOpenFileAtMost(descriptor.get(), path, largest, what);
}
