#include "FileClone.h"

#include <linux/fs.h>
#include <QFile>
#include <sys/ioctl.h>
#include <unistd.h>

bool cloneOrCopyFile(const QString &source, const QString &target)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (::ioctl(out.handle(), FICLONE, in.handle()) == 0)
        return true;
    qint64 left = in.size();
    while (left > 0) {
        const ssize_t copied = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(left), 0);
        if (copied <= 0)
            break;
        left -= copied;
    }
    if (left == 0)
        return true;
    out.remove();
    return QFile::copy(source, target);
}
