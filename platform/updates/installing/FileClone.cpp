#include "FileClone.h"

#include "Sha256.h"

#include <linux/fs.h>
#include <QFile>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The whole content of `in` written to `out` from the start, in the kernel where it can.
bool copyContent(int in, int out, qint64 size)
{
    loff_t from = 0;
    while (from < size) {
        const ssize_t copied = ::copy_file_range(in, &from, out, nullptr, size_t(size - from), 0);
        if (copied <= 0)
            break;
    }
    if (from == size)
        return true;
    // Neither file system can copy in the kernel (or it stopped): through this process, from where it stopped.
    QByteArray slice(256 * 1024, Qt::Uninitialized);
    while (from < size) {
        const ssize_t read = ::pread(in, slice.data(), size_t(slice.size()), from);
        if (read <= 0)
            return false;
        for (ssize_t written = 0; written < read;) {
            const ssize_t step = ::write(out, slice.constData() + written, size_t(read - written));
            if (step <= 0)
                return false;
            written += step;
        }
        from += read;
    }
    return true;
}

} // namespace

FileTakeOver takeOverFile(const QString &source, const QString &target, const QByteArray &sha256Hex)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return FileTakeOver::Failed;
    Sha256 hash;
    QByteArray slice(256 * 1024, Qt::Uninitialized);
    qint64 size = 0;
    qint64 read;
    while ((read = in.read(slice.data(), slice.size())) > 0) {
        hash.addData(QByteArrayView(slice.constData(), read));
        size += read;
    }
    if (read < 0)
        return FileTakeOver::Failed;
    if (hash.result().toHex() != sha256Hex)
        return FileTakeOver::Differs;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return FileTakeOver::Failed;
    // A clone of a file that grew after it was hashed would take the growth too: the size hashed
    // is the size taken.
    if (in.size() == size && ::ioctl(out.handle(), FICLONE, in.handle()) == 0)
        return FileTakeOver::Placed;
    if (copyContent(in.handle(), out.handle(), size))
        return FileTakeOver::Placed;
    out.remove();
    return FileTakeOver::Failed;
}
