#include "FileClone.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <memory>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/ioctl.h>
#include <unistd.h>

// Taking a file over into a new folder, on real file systems in loop-mounted images: where the
// file system has reflinks the new file shares the installed one's blocks (nothing is written
// again), elsewhere it is a copy; either way each file keeps its content when the other is
// written in place later.
class FileCloneTest : public QObject
{
    Q_OBJECT

private slots:
    void sharesBlocksWhereTheFileSystemCan_data();
    void sharesBlocksWhereTheFileSystemCan();
};

namespace {

int run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Where the file's data lies on the device (FIEMAP, after writing it out), one offset per extent,
// and whether any extent is shared with another file.
struct Extents
{
    QList<quint64> physical;
    bool shared = false;
};

Extents extentsOf(const QString &path)
{
    Extents extents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return extents;
    constexpr int kMostExtents = 64;
    std::unique_ptr<char[]> buffer(new char[sizeof(fiemap) + kMostExtents * sizeof(fiemap_extent)]());
    auto *map = reinterpret_cast<fiemap *>(buffer.get());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kMostExtents;
    if (::ioctl(file.handle(), FS_IOC_FIEMAP, map) != 0)
        return extents;
    for (quint32 index = 0; index < map->fm_mapped_extents; ++index) {
        extents.physical.append(map->fm_extents[index].fe_physical);
        extents.shared |= (map->fm_extents[index].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
    }
    return extents;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void FileCloneTest::sharesBlocksWhereTheFileSystemCan_data()
{
    QTest::addColumn<QString>("maker"); // the mkfs program
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("shares");
    QTest::newRow("XFS with reflinks") << "mkfs.xfs" << QStringList { "-q", "-m", "reflink=1" } << true;
    QTest::newRow("ext4, without reflinks") << "mkfs.ext4" << QStringList { "-q", "-F" } << false;
}

void FileCloneTest::sharesBlocksWhereTheFileSystemCan()
{
    QFETCH(QString, maker);
    QFETCH(QStringList, options);
    QFETCH(bool, shares);
    if (::geteuid() != 0)
        QSKIP("mounting a file system image needs root");
    if (QStandardPaths::findExecutable(maker, { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") }).isEmpty())
        QSKIP(qPrintable(QStringLiteral("%1 is missing (scripts/install-deps installs it)").arg(maker)));
    QTemporaryDir folder;
    const QString image = folder.filePath(QStringLiteral("disk.img"));
    const QString mounted = folder.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(mounted));
    // XFS's smallest is 300 MiB; the image is sparse, so it takes only what is written.
    QCOMPARE(run(QStringLiteral("truncate"), { QStringLiteral("--size=320M"), image }), 0);
    QCOMPARE(run(maker, options << image), 0);
    QCOMPARE(run(QStringLiteral("mount"), { QStringLiteral("-o"), QStringLiteral("loop"), image, mounted }), 0);
    const auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), { mounted }); });

    const QString installed = QDir(mounted).filePath(QStringLiteral("installed.so"));
    const QString taken = QDir(mounted).filePath(QStringLiteral("taken.so"));
    QByteArray content(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
    {
        QFile file(installed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.flush() && ::fsync(file.handle()) == 0);
    }

    const QByteArray sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    QCOMPARE(takeOverFile(installed, taken, QByteArray(64, 'a')), FileTakeOver::Differs);
    QVERIFY2(!QFile::exists(taken), "a file that is not the one expected was taken over");
    QCOMPARE(takeOverFile(installed, taken, sha256), FileTakeOver::Placed);
    QCOMPARE(contentOf(taken), content);
    const Extents before = extentsOf(installed);
    const Extents after = extentsOf(taken);
    QVERIFY(!before.physical.isEmpty() && !after.physical.isEmpty());
    QCOMPARE(after.physical == before.physical, shares);
    QCOMPARE(after.shared, shares);
    QCOMPARE(takeOverFile(installed, taken, sha256), FileTakeOver::Failed); // never over a file already there
    QCOMPARE(contentOf(taken), content);

    // Written in place later (by the installed version's owner, say): the other file stays as it was.
    {
        QFile file(installed);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write("changed in place"), 16);
    }
    QCOMPARE(contentOf(taken), content);
    QVERIFY(contentOf(installed).startsWith("changed in place"));
}

QTEST_GUILESS_MAIN(FileCloneTest)
#include "tst_fileclone.moc"
