#include "AppStreamCommands.h"

#include "AppStreamReleases.h"
#include "FileReplacement.h"
#include "PathWalk.h"
#include "Sha256.h"
#include "UpdateError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <QCommandLineParser>
#include <QFile>
#include <sys/stat.h>

namespace {

QByteArray readAll(const FileDescriptor &descriptor, const QString &path)
{
    QFile file;
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return bytes;
}

// The archive an item downloads, found in the publisher's folder by the last name of its address
// (as it is published there), checked against the item's length and hashed.
AppStreamArtifact publishedArchive(const QString &folder, const AppcastItem &item)
{
    const QString name = item.enclosureUrl.fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char('/')))
        throw UpdateError(QStringLiteral("The archive of version %1 (%2) has no file name to look for in %3")
                              .arg(item.version, item.enclosureUrl.toString(), folder));
    const QString path = folder + QLatin1Char('/') + name;
    const FileDescriptor descriptor = openFileToRead(path);
    struct stat status;
    if (::fstat(descriptor.get(), &status) != 0)
        throw UpdateError(
            QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (status.st_size != item.enclosureLength)
        throw UpdateError(QStringLiteral("%1 has %2 bytes, but the feed's item of version %3 says %4: it is not the "
                                         "archive published for that version")
                              .arg(path)
                              .arg(qint64(status.st_size))
                              .arg(item.version)
                              .arg(item.enclosureLength));
    QFile file;
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    Sha256 hash;
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 read = 0;
    qint64 total = 0;
    while ((read = file.read(block.data(), block.size())) > 0) {
        hash.addData(QByteArrayView(block.constData(), read));
        total += read;
    }
    if (read < 0 || total != item.enclosureLength)
        throw UpdateError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return { item.enclosureUrl, hash.result().toHex(), item.enclosureLength };
}

void runMetainfo(const QCommandLineParser &options, const QStringList &arguments)
{
    const QString feedPath = options.value(QStringLiteral("appcast"));
    const QString archives = options.value(QStringLiteral("archives"));
    const QString metainfoPath = arguments.first();
    const QList<AppStreamRelease> releases
        = appStreamReleases(parseAppcast(readAll(openFileToRead(feedPath), feedPath)).items,
            [&](const AppcastItem &item) { return publishedArchive(archives, item); });
    const QByteArray metainfo
        = withReleases(readAll(openFileToRead(metainfoPath), metainfoPath), releases, metainfoPath);
    FileReplacement replacement(metainfoPath);
    replacement.write(metainfo);
    replacement.commit();
    const QString said = releases.isEmpty()
        ? QStringLiteral("%1 lists no release: the feed has none for Linux in the default channel").arg(metainfoPath)
        : QStringLiteral("%1 lists %2 %3, the newest %4")
              .arg(metainfoPath)
              .arg(releases.size())
              .arg(releases.size() == 1 ? QStringLiteral("release") : QStringLiteral("releases"),
                  releases.first().version);
    const QByteArray line = said.toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

} // namespace

QList<Command> appStreamCommands()
{
    return {
        { QStringLiteral("metainfo"),
            QStringLiteral("list the feed's releases in the application's AppStream metadata"),
            QStringLiteral(
                "Writes the releases of FEED into METAINFO, the application's AppStream metadata, for software "
                "centres: its <releases> element is replaced (or added), everything else is left byte for byte as "
                "it was, and METAINFO is replaced in one step. Listed are the releases every Linux installation of "
                "the default channel may be offered, newest first: each with its version (a pre-release as 1.2.0~rc1, "
                "as AppStream orders it), its date, urgency critical where the item is critical, its page, and its "
                "archive with the archive's address, size and SHA-256. The archives are read from --archives, by "
                "the names they are published under, and each must be as long as its item says. Items of other "
                "channels or systems and deltas are not listed; an announcement is listed without an archive. It "
                "refuses a page that is not https and an "
                "archive address the updater would not download from. "
                "Check the result with appstreamcli validate."),
            { QCommandLineOption(QStringLiteral("appcast"), QStringLiteral("The feed whose releases are listed."),
                  QStringLiteral("FEED")),
                QCommandLineOption(QStringLiteral("archives"),
                    QStringLiteral("The folder that holds the feed's archives as they are published."),
                    QStringLiteral("FOLDER")) },
            { QStringLiteral("appcast"), QStringLiteral("archives") },
            { { QStringLiteral("METAINFO"), QStringLiteral("The application's metainfo file, rewritten in place.") } },
            QStringLiteral("solvane-release metainfo --appcast dist/appcast.xml --archives dist "
                           "packaging/org.example.MyApp.metainfo.xml"),
            runMetainfo },
    };
}
